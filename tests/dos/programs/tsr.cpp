// tsr.cpp: TSR.COM: ends and stays resident (INT 21h AH=31h) with its whole block, as a network client that loads a resident part of its own when a command first needs it.
#include "platform/dos/dos_internal.h"

int program_main(int, char**) {
    uint16_t ax = 0x3100, dx = dos_kept_paragraphs();
    asm volatile("int $0x21" : "+a"(ax), "+d"(dx) : : "bx", "cx", "memory", "cc");
    return 255;  // AH=31h does not return
}
