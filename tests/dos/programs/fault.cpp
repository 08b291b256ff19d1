// fault.cpp: FAULT.COM, a resident hook of INT 21h that fails the N-th DOS call of one kind made by one program.
//
// FAULT program kind n log arms the hook: the n-th call of that kind made
// while a process whose memory block is named program (ONBNAME) is the
// current one fails; n 0 only counts, and the kind * counts every kind.
// Each call it counts appends its kind's letter to the file log (lower
// case for the call it failed), and the disk buffers are written (AH=0Dh),
// so a run that halts leaves its calls behind as well as one that ends. The first run installs the hook (it
// stays resident), each later one re-arms it.
// Kinds: C create (3Ch, 5Bh, 6Ch), O open (3Dh), W write (40h), L close
// (3Eh), D delete (41h), R read (3Fh), X EXEC (4Bh). A failed call returns
// CF set and AX 5 (access denied), an EXEC AX 8 (not enough memory), as
// DOS does for a drive that refuses or for too little memory. Calls made by
// the commands the program runs count only when their block has that name
// too: a child is another program. The hook works on a stack of its own,
// so the caller's stack (a resident part's may be small) carries only the
// interrupt's frame.
#include "platform/dos/dos_internal.h"
#include "tests/dos/programs/dos_child.h"

extern "C" {
// The hook's settings, at the same offsets in the resident copy's segment.
extern uint16_t fault_kind;     // the armed kind's place in KINDS, ALL_KINDS, or DISARMED
extern uint16_t fault_length;   // the length of the program's name
extern uint16_t fault_target;   // the call that fails, 0 for none
extern uint16_t fault_calls;    // calls of the armed kind seen since the arming
extern char fault_program[8];   // the name in the owner's memory block
extern char fault_log[80];      // the log's path, NUL-terminated
extern uint16_t fault_old[2];   // the vector before the hook: offset, segment
void fault_hook();
}

// The hook. AX=FA57h is its own question: the answer AX=57FAh and ES its
// segment. Any other call is looked at only when its AH is in the table of
// kinds; the current PSP (AH=62h, through DOS) then names the caller by its
// block (the MCB one paragraph below the PSP, its name at offset 8). The
// hook's own DOS calls pass straight through (fault_busy).
asm(R"(
    .code16gcc
    .section .text
    .globl fault_hook, fault_kind, fault_length, fault_target, fault_calls, fault_program, fault_log, fault_old
fault_kind:    .word 0xFF
fault_length:  .word 0
fault_target:  .word 0
fault_calls:   .word 0
fault_old:     .word 0, 0
fault_ss:      .word 0
fault_sp:      .word 0
fault_ax:      .word 0
fault_busy:    .byte 0
fault_fail:    .byte 0
fault_letter:  .byte 0
fault_program: .fill 8, 1, 0
fault_log:     .fill 80, 1, 0
fault_letters: .ascii "COWLDRX"
fault_table:   .byte 0x3C, 0, 0x5B, 0, 0x6C, 0, 0x3D, 1, 0x40, 2, 0x3E, 3, 0x41, 4, 0x3F, 5, 0x4B, 6, 0, 0xFF
    .balign 2
fault_stack:   .fill 512, 1, 0
fault_stack_top:
fault_hook:
    cmpw $0xFA57, %ax
    jne 1f
    movw $0x57FA, %ax
    pushw %cs
    popw %es
    iretw
1:  cmpb $0, %cs:fault_busy
    jne 90f
    cmpb $0xFF, %cs:fault_kind
    je 90f
    movb $1, %cs:fault_busy
    movw %ax, %cs:fault_ax
    movw %ss, %cs:fault_ss
    movw %sp, %cs:fault_sp
    movw %cs, %ax
    movw %ax, %ss
    movw $fault_stack_top, %sp
    movw %cs:fault_ax, %ax
    pushw %ax
    pushw %bx
    pushw %cx
    pushw %dx
    pushw %si
    pushw %di
    pushw %ds
    pushw %es
    pushw %bp
    movw $fault_table, %bx
2:  cmpb $0xFF, %cs:1(%bx)
    je 80f
    cmpb %cs:(%bx), %ah
    je 3f
    addw $2, %bx
    jmp 2b
3:  movb %cs:1(%bx), %bl
    movb $0, %bh
    cmpb $7, %cs:fault_kind
    je 4f
    cmpb %cs:fault_kind, %bl
    jne 80f
4:  movb %cs:fault_letters(%bx), %dl
    movb %dl, %cs:fault_letter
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
    jne 80f
    cmpb $7, %cs:fault_kind
    je 5f
    incw %cs:fault_calls
    movw %cs:fault_calls, %ax
    cmpw %cs:fault_target, %ax
    jne 5f
    movb $1, %cs:fault_fail
    orb $0x20, %cs:fault_letter
5:  pushw %cs
    popw %ds
    movw $0x3D01, %ax
    movw $fault_log, %dx
    int $0x21
    jnc 6f
    movw $0x3C00, %ax
    xorw %cx, %cx
    movw $fault_log, %dx
    int $0x21
    jc 80f
6:  movw %ax, %bx
    movw $0x4202, %ax
    xorw %cx, %cx
    xorw %dx, %dx
    int $0x21
    movw $0x4000, %ax
    movw $1, %cx
    movw $fault_letter, %dx
    int $0x21
    movw $0x3E00, %ax
    int $0x21
    movb $0x0D, %ah
    int $0x21
80: popw %bp
    popw %es
    popw %ds
    popw %di
    popw %si
    popw %dx
    popw %cx
    popw %bx
    popw %ax
    movw %ax, %cs:fault_ax
    movw %cs:fault_ss, %ax
    movw %ax, %ss
    movw %cs:fault_sp, %sp
    movw %cs:fault_ax, %ax
    movb $0, %cs:fault_busy
    cmpb $0, %cs:fault_fail
    je 90f
    movb $0, %cs:fault_fail
    cmpb $0x4B, %ah
    movw $5, %ax
    jne 7f
    movw $8, %ax
7:  pushw %bp
    movw %sp, %bp
    orw $1, 6(%bp)
    popw %bp
    iretw
90: ljmpw *%cs:fault_old
)");

namespace {

// The resident copy's segment, or 0 when none is installed.
uint16_t resident_segment() {
    uint16_t ax = 0xFA57, es = 0;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %1\n\tpopw %%es" : "+a"(ax), "=r"(es) : : "bx", "cx", "dx", "memory", "cc");
    return ax == 0x57FA ? es : 0;
}

// A word of the resident copy's settings (the same offsets in either copy).
void poke16(uint16_t segment, const void* at, uint16_t value) {
    asm volatile("pushw %%ds\n\tmovw %0, %%ds\n\tmovw %2, (%1)\n\tpopw %%ds" : : "r"(segment), "b"(at), "r"(value) : "memory");
}

}  // namespace

enum : uint16_t { ALL_KINDS = 7, DISARMED = 0xFF };
const char KINDS[] = "COWLDRX";

int program_main(int argc, char** argv) {
    const char letter = argc == 5 ? char(argv[2][0] & ~0x20) : 0;
    uint16_t kind = argc == 5 && argv[2][0] == '*' ? ALL_KINDS : DISARMED;
    for (uint16_t k = 0; k < 7; ++k)
        if (KINDS[k] == letter) kind = k;
    if (kind == DISARMED || dos_length(argv[4]) >= sizeof fault_log) {
        dos_write_text(OS_STDERR, "usage: FAULT program C|O|W|L|D|R|X|* n log\r\n");
        return 1;
    }
    uint16_t own = 0;
    asm("movw %%cs, %0" : "=r"(own));
    uint16_t resident = resident_segment();
    if (!resident) resident = own;
    // The settings, disarmed while they change.
    poke16(resident, &fault_kind, DISARMED);
    char name[8] = {};
    unsigned length = 0;
    for (; length < 8 && argv[1][length]; ++length) {
        char c = argv[1][length];
        name[length] = c >= 'a' && c <= 'z' ? char(c - 32) : c;
    }
    poke16(resident, &fault_length, uint16_t(length));
    for (unsigned i = 0; i < 8; i += 2) poke16(resident, fault_program + i, uint16_t(uint8_t(name[i]) | uint8_t(name[i + 1]) << 8));
    char path[sizeof fault_log] = {};
    for (unsigned i = 0; argv[4][i]; ++i) path[i] = argv[4][i];
    for (unsigned i = 0; i < sizeof path; i += 2) poke16(resident, fault_log + i, uint16_t(uint8_t(path[i]) | uint8_t(path[i + 1]) << 8));
    poke16(resident, &fault_target, uint16_t(dos_number(argv[3])));
    poke16(resident, &fault_calls, 0);
    poke16(resident, &fault_kind, kind);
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
