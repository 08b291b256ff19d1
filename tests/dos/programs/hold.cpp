// hold.cpp: HOLD label: says "hold: label" on standard error and waits for one key, so that whatever drives the machine from outside can read its memory meanwhile.
//
// The stand-ins run it at each of their calls when it is on C: (standin.h),
// while the command that ran them is still under way. The key is read from
// the BIOS (INT 16h AH=00h): DOS's own buffers and the keys of the program
// under test are left alone; the one who holds the machine types it.
#include "platform/dos/dos_internal.h"
#include "tests/dos/programs/dos_child.h"

int program_main(int, char**) {
    char line[128];
    unsigned n = 0;
    for (const char* p = "hold:"; *p;) line[n++] = *p++;
    for (unsigned i = 0; i < dos_psp.tail_length && n < sizeof line - 3; ++i) line[n++] = dos_psp.tail[i];
    line[n++] = '\r', line[n++] = '\n', line[n] = 0;
    dos_write_text(OS_STDERR, line);
    uint16_t ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
    return 0;
}
