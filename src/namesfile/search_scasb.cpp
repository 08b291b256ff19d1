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
// on eight, a place (its line read by the text rules and judged) about 1,500.
const SearchCosts search_costs = {8, 1500, false, false};

// REPNE SCASB stops at each of the anchor's bytes; the neighbours are looked at in the same
// loop, so a stop that goes on costs eight instructions. EDI stands one
// past the anchor's byte when the scan stops, so a neighbour k places away is at
// EDI - 1 + k. A carriage return is looked at before bit 5 is set (it
// would read as '-'): one before a line feed joins nothing. Every way to 2
// that finds leaves ZF set, every way back to 1 leaves it clear (REPNE
// SCASB with ECX at 0 leaves the flags as they were).
OS_TRANSIENT_CODE const char* search_anchor(const char* p, unsigned n, const Anchor& anchor) {
    if (!n) return nullptr;
    bool found;
    const unsigned before = n;
    unsigned ax = (unsigned char)anchor.byte;
    asm("1:\n\t"
        "repne scasb\n\t"
        "jne 2f\n\t"
        "movb -1(%%edi,%%ebx), %%ah\n\t"
        "cmpb $13, %%ah\n\t"
        "jne 3f\n\t"
        "cmpb $10, (%%edi,%%ebx)\n\t"
        "jne 4f\n\t"
        "5:\n\t"
        "orb $1, %%ah\n\t"
        "jmp 1b\n"
        "3:\n\t"
        "orb $0x20, %%ah\n\t"
        "cmpb %%dl, %%ah\n\t"
        "jne 1b\n\t"
        "testb %%dh, %%dh\n\t"
        "jz 2f\n\t"
        "movb -1(%%edi,%%esi), %%ah\n\t"
        "cmpb $13, %%ah\n\t"
        "jne 6f\n\t"
        "cmpb $10, (%%edi,%%esi)\n\t"
        "je 5b\n\t"
        "jmp 4f\n"
        "6:\n\t"
        "orb $0x20, %%ah\n\t"
        "cmpb %%dh, %%ah\n\t"
        "je 2f\n\t"
        "cmpb $0x2d, %%ah\n\t"
        "je 7f\n\t"
        "cmpb $0x2e, %%ah\n\t"
        "je 7f\n\t"
        "cmpb $0x3a, %%ah\n\t"
        "jne 1b\n"
        "7:\n\t"
        "testl %%esi, %%esi\n\t"
        "js 4f\n\t"
        "movb (%%edi,%%esi), %%ah\n\t"
        "cmpb $13, %%ah\n\t"
        "je 4f\n\t"
        "orb $0x20, %%ah\n\t"
        "cmpb %%dh, %%ah\n\t"
        "jne 1b\n"
        "4:\n\t"
        "cmpb %%ah, %%ah\n"
        "2:"
        : "=@ccz"(found), "+D"(p), "+c"(n), "+a"(ax)
        : "b"(int(anchor.partner_at)), "S"(int(anchor.third_at)),
          "d"(unsigned((unsigned char)anchor.partner | 0x20) | unsigned(anchor.third ? (unsigned char)anchor.third | 0x20 : 0) << 8)
        : "memory");
    TALLY(before, n);
    return found ? found_at(p) : nullptr;
}
