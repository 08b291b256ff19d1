// fault.cpp: FAULT.COM, a resident hook of INT 21h that fails the N-th DOS call of one kind made by one program.
//
//   FAULT program kind n   arms the hook: the n-th call of that kind made
//                          while a process whose memory block is named
//                          program (ONBNAME) is the current one fails; n 0
//                          only counts. Installs the hook the first time
//                          (it stays resident), re-arms it afterwards, the
//                          count back at 0.
//   FAULT                  prints "kind K calls C failed F" for the last
//                          arming (F: how many calls it failed, 0 or 1) on
//                          standard output and disarms the hook.
// Kinds: C create (3Ch, 5Bh, 6Ch), O open (3Dh), W write (40h), L close
// (3Eh), D delete (41h), R read (3Fh), X EXEC (4Bh). A failed call returns
// CF set and AX 5 (access denied), an EXEC AX 8 (not enough memory), as
// DOS does for a drive that refuses or for too little memory. Calls made by
// the commands the program runs count only when their block has that name
// too: a child is another program.
#include "platform/dos/dos_internal.h"
#include "tests/dos/programs/dos_child.h"

extern "C" {
// The hook's settings, at the same offsets in the resident copy's segment.
extern uint16_t fault_kind;     // the letter of the kind, 0 when disarmed
extern uint16_t fault_length;   // the length of the program's name
extern uint16_t fault_target;   // the call that fails, 0 for none
extern uint16_t fault_calls;    // calls of the kind seen since the arming
extern uint16_t fault_failed;   // calls failed since the arming
extern char fault_program[8];   // the name in the owner's memory block, NUL-padded
extern uint16_t fault_old[2];   // the vector before the hook: offset, segment
void fault_hook();
}

// The hook. AX=FA57h is its own question: the answer AX=57FAh and ES its
// segment. Any other call is looked at only when its AH is of the armed
// kind; the current PSP (AH=62h, through DOS) then names the caller by its
// block (the MCB one paragraph below the PSP, its name at offset 8).
asm(R"(
    .code16gcc
    .section .text
    .globl fault_hook, fault_kind, fault_length, fault_target, fault_calls, fault_failed, fault_program, fault_old
fault_kind:    .word 0
fault_length:  .word 0
fault_program: .fill 8, 1, 0
fault_target:  .word 0
fault_calls:   .word 0
fault_failed:  .word 0
fault_old:     .word 0, 0
fault_hook:
    cmpw $0xFA57, %ax
    jne 1f
    movw $0x57FA, %ax
    pushw %cs
    popw %es
    iretw
1:  pushw %bx
    movb %cs:fault_kind, %bl
    testb %bl, %bl
    jz 9f
    cmpb $'C', %bl
    jne 2f
    cmpb $0x3C, %ah
    je 20f
    cmpb $0x5B, %ah
    je 20f
    cmpb $0x6C, %ah
    je 20f
    jmp 9f
2:  movb $0x3D, %bh
    cmpb $'O', %bl
    je 3f
    movb $0x40, %bh
    cmpb $'W', %bl
    je 3f
    movb $0x3E, %bh
    cmpb $'L', %bl
    je 3f
    movb $0x41, %bh
    cmpb $'D', %bl
    je 3f
    movb $0x3F, %bh
    cmpb $'R', %bl
    je 3f
    movb $0x4B, %bh
    cmpb $'X', %bl
    jne 9f
3:  cmpb %bh, %ah
    jne 9f
20: pushfw
    pushw %ax
    pushw %cx
    pushw %si
    pushw %di
    pushw %ds
    pushw %es
    movb $0x62, %ah
    int $0x21
    decw %bx
    movw %bx, %ds
    movw $8, %si
    pushw %cs
    popw %es
    movw $fault_program, %di
    movw %cs:fault_length, %cx
    cld
    repe cmpsb
    popw %es
    popw %ds
    popw %di
    popw %si
    popw %cx
    popw %ax
    jne 8f
    popfw
    incw %cs:fault_calls
    movw %cs:fault_calls, %bx
    cmpw %cs:fault_target, %bx
    jne 9f
    incw %cs:fault_failed
    popw %bx
    cmpb $0x4B, %ah
    movw $5, %ax
    jne 4f
    movw $8, %ax
4:  pushw %bp
    movw %sp, %bp
    orw $1, 6(%bp)
    popw %bp
    iretw
8:  popfw
9:  popw %bx
    ljmpw *%cs:fault_old
)");

namespace {

char line[64];

// The resident copy's segment, or 0 when none is installed.
uint16_t resident_segment() {
    uint16_t ax = 0xFA57, es = 0;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %1\n\tpopw %%es" : "+a"(ax), "=r"(es) : : "bx", "cx", "dx", "memory", "cc");
    return ax == 0x57FA ? es : 0;
}

// A word or a byte of the resident copy's settings (the same offsets in either copy).
uint16_t peek16(uint16_t segment, const void* at) {
    uint16_t value;
    asm volatile("pushw %%ds\n\tmovw %1, %%ds\n\tmovw (%2), %0\n\tpopw %%ds" : "=r"(value) : "r"(segment), "b"(at) : "memory");
    return value;
}
void poke16(uint16_t segment, const void* at, uint16_t value) {
    asm volatile("pushw %%ds\n\tmovw %0, %%ds\n\tmovw %2, (%1)\n\tpopw %%ds" : : "r"(segment), "b"(at), "r"(value) : "memory");
}

void put_number(char*& out, unsigned n) {
    char digits[6];
    int k = 0;
    do digits[k++] = char('0' + n % 10); while (n /= 10);
    while (k) *out++ = digits[--k];
}

}  // namespace

int program_main(int argc, char** argv) {
    uint16_t resident = resident_segment();
    if (argc == 1) {
        if (!resident) {
            dos_write_text(OS_STDOUT, "FAULT: not installed\r\n");
            return 1;
        }
        char* out = line;
        for (const char* p = "kind "; *p;) *out++ = *p++;
        *out++ = char(peek16(resident, &fault_kind));
        for (const char* p = " calls "; *p;) *out++ = *p++;
        put_number(out, peek16(resident, &fault_calls));
        for (const char* p = " failed "; *p;) *out++ = *p++;
        put_number(out, peek16(resident, &fault_failed));
        *out++ = '\r', *out++ = '\n', *out = 0;
        poke16(resident, &fault_kind, 0);
        dos_write_text(OS_STDOUT, line);
        return 0;
    }
    const char kind = argc == 4 ? char(argv[2][0] & ~0x20) : 0;
    bool known = false;
    for (const char* k = "COWLDRX"; *k; ++k) known = known || *k == kind;
    if (!known) {
        dos_write_text(OS_STDERR, "usage: FAULT [program C|O|W|L|D|R|X n]\r\n");
        return 1;
    }
    uint16_t own = 0;
    asm("movw %%cs, %0" : "=r"(own));
    if (!resident) resident = own;
    // The settings: disarmed while they change.
    poke16(resident, &fault_kind, 0);
    char name[8] = {};
    unsigned length = 0;
    for (; length < 8 && argv[1][length]; ++length) {
        char c = argv[1][length];
        name[length] = c >= 'a' && c <= 'z' ? char(c - 32) : c;
    }
    poke16(resident, &fault_length, uint16_t(length));
    for (unsigned i = 0; i < 8; i += 2) poke16(resident, fault_program + i, uint16_t(uint8_t(name[i]) | uint8_t(name[i + 1]) << 8));
    poke16(resident, &fault_target, uint16_t(dos_number(argv[3])));
    poke16(resident, &fault_calls, 0);
    poke16(resident, &fault_failed, 0);
    poke16(resident, &fault_kind, uint8_t(kind));
    if (resident != own) return 0;
    // Installs the hook and stays resident with the whole program.
    uint16_t ax = 0x3521, bx = 0, es = 0;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %1\n\tpopw %%es" : "+a"(ax), "=r"(es), "+b"(bx) : : "memory", "cc");
    fault_old[0] = bx;
    fault_old[1] = es;
    ax = 0x2521;
    uint16_t dx = uint16_t(reinterpret_cast<uintptr_t>(&fault_hook));
    asm volatile("int $0x21" : "+a"(ax), "+d"(dx) : : "memory", "cc");
    ax = 0x3100;
    dx = dos_kept_paragraphs();
    asm volatile("int $0x21" : "+a"(ax), "+d"(dx) : : "bx", "cx", "memory", "cc");
    return 255;  // AH=31h does not return
}
