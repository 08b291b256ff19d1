// search_scasb.cpp: the names database readers' string kernels on DOS, around REPNE SCASB.
#include "namesfile/search.h"

#include "platform/platform.h"

#include <stdint.h>

#ifdef SEARCH_TALLY
uint32_t search_tally;

void search_tell(const char* what, uint32_t n) {
    char text[20];
    unsigned at = sizeof text;
    text[--at] = '\n';
    text[--at] = '\r';
    do text[--at] = char('0' + n % 10);
    while (n /= 10);
    text[--at] = ' ';
    unsigned length = 0;
    while (what[length]) ++length;
    os_write(OS_STDERR, what, length);
    os_write(OS_STDERR, text + at, sizeof text - at);
}
#define TALLY(before, after) (search_tally += (before) - (after))
#else
#define TALLY(before, after) ((void)(before), (void)(after))
#endif

namespace {
// Where the byte that REPNE SCASB stopped at stands, DI being one past it:
// DI counts in 16 bits, so a byte at the segment's last offset leaves it 0.
inline const char* found_at(const char* di) { return reinterpret_cast<const char*>(uintptr_t(uint16_t(uintptr_t(di) - 1))); }
}  // namespace

// REPNE SCASB compares AL with ES:DI (ES = DS) and stops just past the
// first equal byte, with ZF set.
const char* search_byte(const char* p, unsigned n, char c) {
    if (!n) return nullptr;
    bool found;
    const unsigned before = n;
    asm("repne scasb" : "=@ccz"(found), "+D"(p), "+c"(n) : "a"(c) : "memory");
    TALLY(before, n);
    return found ? found_at(p) : nullptr;
}

// The same backwards (the direction flag set for the one instruction): DI
// stops one before the byte found.
OS_TRANSIENT_CODE const char* search_byte_back(const char* p, unsigned n, char c) {
    if (!n) return nullptr;
    bool found;
    const unsigned before = n;
    p += n - 1;
    asm("std\n\trepne scasb\n\tcld" : "=@ccz"(found), "+D"(p), "+c"(n) : "a"(c) : "memory");
    TALLY(before, n);
    return found ? reinterpret_cast<const char*>(uintptr_t(uint16_t(uintptr_t(p) + 1))) : nullptr;
}

// In instructions of the search below: a byte one, a stop at the anchor's byte that goes
// on eight, a check some sixty, a place (its line read by the text rules
// and judged) about 1,500.
const SearchCosts search_costs = {8, 60, 1500, false, false};

// REPNE SCASB stops at each of the anchor's bytes; the neighbours are looked at in the same
// loop, so a stop that goes on costs eight instructions. EDI stands one
// past the anchor's byte when the scan stops, so a neighbour k places away is at
// EDI - 1 + k. A carriage return is looked at before bit 5 is set (it
// would read as '-'): one before a line feed joins nothing. Every way to 2
// that finds leaves ZF set, every way back to 1 leaves it clear (REPNE
// SCASB with ECX at 0 leaves the flags as they were).
//
// Where the anchor stands (8), one look at the byte where the text's last
// character stands side by side passes the place over at once where that
// byte's class is 0 (30). Else REPE CMPSB holds the bytes before the
// anchor (the direction flag set), then those behind it, against the
// text, each compare as far as the nearer of the text's end and low or
// high; ZF is set before each, so that a count of 0 is a compare that ran
// out. Where a byte differs, one that passes (class 2, or class 1 with bit
// 5 flipped) starts the compare again behind it, the text's character
// still to come or taken; one of class 1 goes on behind the place (12),
// one of class 0 past it (30).
OS_TRANSIENT_CODE const char* search_anchor(const char* p, unsigned n, const Anchor& anchor) {
    if (!n) return nullptr;
    bool found;
    const unsigned before = n;
    unsigned ax = (unsigned char)anchor.byte;
    const Anchor* const a = &anchor;
    asm("pushl %[a]\n"
        "1:\n\t"
        "repne scasb\n\t"
        "jne 2f\n\t"
        "movb -1(%%edi,%%ebx), %%ah\n\t"
        "cmpb $13, %%ah\n\t"
        "jne 3f\n\t"
        "cmpb $10, (%%edi,%%ebx)\n\t"
        "jne 8f\n\t"
        "5:\n\t"
        "orb $1, %%ah\n\t"
        "jmp 1b\n"
        "3:\n\t"
        "orb $0x20, %%ah\n\t"
        "cmpb %%dl, %%ah\n\t"
        "jne 1b\n\t"
        "testb %%dh, %%dh\n\t"
        "jz 8f\n\t"
        "movb -1(%%edi,%%esi), %%ah\n\t"
        "cmpb $13, %%ah\n\t"
        "jne 6f\n\t"
        "cmpb $10, (%%edi,%%esi)\n\t"
        "je 5b\n\t"
        "jmp 8f\n"
        "6:\n\t"
        "orb $0x20, %%ah\n\t"
        "cmpb %%dh, %%ah\n\t"
        "je 8f\n\t"
        "cmpb $0x2d, %%ah\n\t"
        "je 7f\n\t"
        "cmpb $0x2e, %%ah\n\t"
        "je 7f\n\t"
        "cmpb $0x3a, %%ah\n\t"
        "jne 1b\n"
        "7:\n\t"
        "testl %%esi, %%esi\n\t"
        "js 8f\n\t"
        "movb (%%edi,%%esi), %%ah\n\t"
        "cmpb $13, %%ah\n\t"
        "je 8f\n\t"
        "orb $0x20, %%ah\n\t"
        "cmpb %%dh, %%ah\n\t"
        "jne 1b\n"
        // The place: one past the anchor's byte on top of the stack; EBP:
        // the anchor. Each compare runs as far as the nearer of the text's
        // end and the bytes' (low, high).
        "8:\n\t"
        "pushl %%ebp\n\t"
        "pushl %%esi\n\t"
        "pushl %%ecx\n\t"
        "pushl %%ebx\n\t"
        "pushl %%edi\n\t"
        "movw 20(%%esp), %%bp\n\t"
        // First the byte where the text's last character stands when its
        // characters stand side by side, as most lines write it.
        "movzbw %c[behind](%%bp), %%bx\n\t"
        "leaw -1(%%bx,%%di), %%si\n\t"
        "cmpw %c[high](%%bp), %%si\n\t"
        "jae 19f\n\t"
        "movzbw (%%si), %%bx\n\t"
        "addw %c[classes](%%bp), %%bx\n\t"
        "cmpb $0, (%%bx)\n\t"
        "jne 19f\n\t"
        "movw %%si, %%di\n\t"
        "jmp 30f\n"
        "19:\n\t"
        "incw %c[checks](%%bp)\n\t"
        "movzbw %c[at](%%bp), %%si\n\t"
        "testw %%si, %%si\n\t"
        "jz 22f\n\t"
        "addw %c[text](%%bp), %%si\n\t"
        "decw %%si\n\t"
        "decw %%di\n\t"
        "decw %%di\n\t"
        "std\n"
        "20:\n\t"
        "movw %%di, %%cx\n\t"
        "subw %c[low](%%bp), %%cx\n\t"
        "movw %%si, %%bx\n\t"
        "subw %c[text](%%bp), %%bx\n\t"
        "cmpw %%bx, %%cx\n\t"
        "jl 24f\n\t"
        "movw %%bx, %%cx\n"
        "24:\n\t"
        "incw %%cx\n\t"
        "cmpb %%al, %%al\n\t"
        "repe cmpsb\n\t"
        "je 21f\n\t"
        "incw %%si\n\t"
        "movzbw 1(%%di), %%bx\n\t"
        "addw %c[classes](%%bp), %%bx\n\t"
        "cmpb $1, (%%bx)\n\t"
        "jb 29f\n\t"
        "ja 20b\n\t"
        "movb 1(%%di), %%ah\n\t"
        "xorb (%%si), %%ah\n\t"
        "cmpb $0x20, %%ah\n\t"
        "jne 12f\n\t"
        "decw %%si\n\t"
        "jmp 20b\n"
        "29:\n\t"
        "incw %%di\n\t"
        "jmp 30f\n"
        "21:\n\t"
        "cmpw %c[text](%%bp), %%si\n\t"
        "jae 10f\n\t"
        "cld\n"
        "22:\n\t"
        "movw (%%esp), %%di\n\t"
        "movzbw %c[at](%%bp), %%si\n\t"
        "addw %c[text](%%bp), %%si\n\t"
        "incw %%si\n"
        "25:\n\t"
        "movw %c[high](%%bp), %%cx\n\t"
        "subw %%di, %%cx\n\t"
        "movw %c[end](%%bp), %%bx\n\t"
        "subw %%si, %%bx\n\t"
        "cmpw %%bx, %%cx\n\t"
        "jl 26f\n\t"
        "movw %%bx, %%cx\n"
        "26:\n\t"
        "cmpb %%al, %%al\n\t"
        "repe cmpsb\n\t"
        "je 10f\n\t"
        "decw %%si\n\t"
        "movzbw -1(%%di), %%bx\n\t"
        "addw %c[classes](%%bp), %%bx\n\t"
        "cmpb $1, (%%bx)\n\t"
        "jb 28f\n\t"
        "ja 25b\n\t"
        "movb -1(%%di), %%ah\n\t"
        "xorb (%%si), %%ah\n\t"
        "cmpb $0x20, %%ah\n\t"
        "jne 12f\n\t"
        "incw %%si\n\t"
        "jmp 25b\n"
        // A byte that no occurrence holds, at DI: no occurrence whose
        // anchor lies up to DI + at holds the text (the bytes before it
        // held too few of its characters).
        "28:\n\t"
        "decw %%di\n"
        "30:\n\t"
        "cld\n\t"
        "movzbw %c[at](%%bp), %%cx\n\t"
        "addw %%cx, %%di\n\t"
        "incw %%di\n\t"
        "cmpw (%%esp), %%di\n\t"
        "jbe 12f\n\t"
        "movw 8(%%esp), %%cx\n\t"
        "addw (%%esp), %%cx\n\t"
        "subw %%di, %%cx\n\t"
        "jg 13f\n\t"
        "xorw %%cx, %%cx\n"
        "13:\n\t"
        "popl %%ebx\n\t"
        "popl %%ebx\n\t"
        "popl %%esi\n\t"
        "popl %%esi\n\t"
        "popl %%ebp\n\t"
        "jmp 5b\n"
        "12:\n\t"
        "cld\n\t"
        "popl %%edi\n\t"
        "popl %%ebx\n\t"
        "popl %%ecx\n\t"
        "popl %%esi\n\t"
        "popl %%ebp\n\t"
        "jmp 5b\n"
        "10:\n\t"
        "cld\n\t"
        "popl %%edi\n\t"
        "popl %%ebx\n\t"
        "popl %%ecx\n\t"
        "popl %%esi\n\t"
        "popl %%ebp\n"
        "4:\n\t"
        "cmpb %%ah, %%ah\n"
        "2:\n\t"
        "leal 4(%%esp), %%esp"
        : "=@ccz"(found), "+D"(p), "+c"(n), "+a"(ax)
        : "b"(int(anchor.partner_at)), "S"(int(anchor.third_at)),
          "d"(unsigned((unsigned char)anchor.partner | 0x20) | unsigned(anchor.third ? (unsigned char)anchor.third | 0x20 : 0) << 8),
          [a] "m"(a), [at] "i"(__builtin_offsetof(Anchor, at)), [behind] "i"(__builtin_offsetof(Anchor, behind)),
          [text] "i"(__builtin_offsetof(Anchor, text)),
          [end] "i"(__builtin_offsetof(Anchor, text_end)), [classes] "i"(__builtin_offsetof(Anchor, classes)),
          [low] "i"(__builtin_offsetof(Anchor, low)), [high] "i"(__builtin_offsetof(Anchor, high)),
          [checks] "i"(__builtin_offsetof(Anchor, checks))
        : "memory");
    TALLY(before, n);
    return found ? found_at(p) : nullptr;
}
