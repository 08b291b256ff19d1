// dos_child.h: what the DOS test programs and the boot timer need to run a child of their own: its tail, its standard handles, its exit code.
#pragma once

#include "platform/dos/dos_internal.h"

// A command tail for a child (count, text, CR) made of our own tail after
// its first `words` words: how the DOS test helpers pass a command on.
void dos_tail_after_words(unsigned words, char (&child_tail)[128]);

// The exit code of the last child (AH=4Dh); only valid after a dos_exec that returned 0.
int dos_child_exit_code();

// Handle duplication (AH=45h, AH=46h): a new handle or 0, else a negated error.
int dos_dup(int handle);
int dos_dup2(int handle, int target);

// The decimal number at the start of text (0 when it starts with no digit).
uint32_t dos_number(const char* text);
