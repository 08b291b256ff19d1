// exit.h: the two ends of the process, after buffered output is written out and open files are closed.
#pragma once

[[noreturn]] void program_exit(int status);
// Stops for good: never returns and never ends the process.
[[noreturn]] void program_halt();
