// dos_child.cpp: a child's tail from our own, handle duplication and the child's exit code, for the DOS test programs.
#include "tests/dos/programs/dos_child.h"

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// INT 21h with AX and BX in, AX out; CF tells failure.
int int21_ax_bx(uint16_t ax, uint16_t bx) {
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "+b"(bx) : : "cx", "dx", "memory");
    return failed ? -int(ax) : int(ax);
}
}  // namespace

void dos_tail_after_words(unsigned words, char (&child_tail)[128]) {
    unsigned length = dos_psp.tail_length > 127 ? 127 : dos_psp.tail_length;
    const char* tail = dos_psp.tail;
    unsigned i = 0;
    for (unsigned word = 0; word < words; ++word) {
        while (i < length && is_blank(tail[i])) ++i;
        while (i < length && !is_blank(tail[i]) && tail[i] != '\r') ++i;
    }
    unsigned n = 0;
    while (i < length && tail[i] != '\r' && n < 126) child_tail[1 + n++] = tail[i++];
    child_tail[0] = char(n);
    child_tail[1 + n] = '\r';
}

// AH=4Dh leaves CF as it was: only AL is read.
int dos_child_exit_code() {
    uint16_t ax = 0x4D00;
    asm volatile("int $0x21" : "+a"(ax) : : "bx", "cx", "dx", "memory");
    return uint8_t(ax);
}

int dos_dup(int handle) { return int21_ax_bx(0x4500, uint16_t(handle)); }

int dos_dup2(int handle, int target) {
    bool failed;
    uint16_t ax = 0x4600, bx = uint16_t(handle), cx = uint16_t(target);
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "+b"(bx), "+c"(cx) : : "dx", "memory");
    return failed ? -int(ax) : 0;
}

uint32_t dos_number(const char* text) {
    uint32_t n = 0;
    while (*text >= '0' && *text <= '9') n = n * 10 + uint32_t(*text++ - '0');
    return n;
}
