// typein.cpp: TYPEIN keyfile program [args...]: runs a program with the bytes of keyfile typed at the console, one key a clock tick.
//
// The keys go into the BIOS keyboard buffer (0040:001E, head at 001A, tail
// at 001C, bounds at 0080 and 0082) from the timer's INT 1Ch while the
// program runs, as a keyboard would put them there: a program reading the
// console (INT 21h AH=07h, or a line through AH=3Fh) takes them as typed.
// A key waits while the buffer is full. A byte 00 is typed as Ctrl-Break
// is: INT 1Bh, as the BIOS calls it, then the word 0000. The program is named by its full
// path and run directly; its tail is this program's tail after the program's
// name. The keys are held XOR 80h, so no plain copy of them stays in this
// program's block for a memory scan to find. The exit status is the
// program's; 255 when it could not be run. (KEYFEED.COM, which fills the
// buffer once before a program starts, holds 15 keys at most.)
#include "tests/dos/programs/dos_child.h"

// Read by the interrupt handler through CS, which is this program's segment;
// only asm names them, so link-time optimisation must keep them as they are.
extern "C" {
__attribute__((used, externally_visible)) uint16_t typein_next, typein_end;
__attribute__((used, externally_visible)) uint16_t typein_old[2];  // the previous INT 1Ch: offset, segment
void typein_tick();
}

// INT 1Ch: one key into the buffer when there is one to type and room for
// it, then on to the previous handler.
asm(".pushsection .text.typein_tick, \"ax\", @progbits\n"
    ".code16\n"
    ".globl typein_tick\n"
    "typein_tick:\n"
    "    pushw %ax\n"
    "    pushw %bx\n"
    "    pushw %cx\n"
    "    pushw %si\n"
    "    pushw %ds\n"
    "    movw %cs:typein_next, %si\n"
    "    cmpw %cs:typein_end, %si\n"
    "    jae 9f\n"
    "    movw $0x40, %ax\n"
    "    movw %ax, %ds\n"
    "    movw 0x1c, %bx\n"
    "    movw %bx, %ax\n"
    "    addw $2, %ax\n"
    "    cmpw 0x82, %ax\n"
    "    jb 1f\n"
    "    movw 0x80, %ax\n"
    "1:\n"
    "    cmpw 0x1a, %ax\n"
    "    je 9f\n"  // full: the key waits for the next tick
    "    movb %cs:(%si), %cl\n"
    "    xorb $0x80, %cl\n"
    "    movb $0, %ch\n"
    "    jcxz 2f\n"
    "3:\n"
    "    movw %cx, (%bx)\n"
    "    movw %ax, 0x1c\n"
    "    incw %si\n"
    "    movw %si, %cs:typein_next\n"
    "    jmp 9f\n"
    "2:\n"  // Ctrl-Break: INT 1Bh first, as the BIOS calls it before it stores the word 0000
    "    int $0x1b\n"
    "    jmp 3b\n"
    "9:\n"
    "    popw %ds\n"
    "    popw %si\n"
    "    popw %cx\n"
    "    popw %bx\n"
    "    popw %ax\n"
    "    ljmpw *%cs:typein_old\n"
    ".code16gcc\n"
    ".popsection\n");

namespace {
char child_tail[128];
char keys[512];

void say(const char* a, const char* b = "") {
    dos_write_text(OS_STDERR, a);
    dos_write_text(OS_STDERR, b);
    dos_write_text(OS_STDERR, "\r\n");
}

void set_vector(uint16_t offset, uint16_t segment) {
    uint16_t ax = 0x251C;
    asm volatile("pushw %%ds\n\t"
                 "movw %2, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 : "+a"(ax)
                 : "d"(offset), "r"(segment)
                 : "memory");
}
}  // namespace

int program_main(int argc, char** argv) {
    if (argc < 3) {
        say("usage: TYPEIN keyfile program [args...]");
        return 255;
    }
    const int file = os_open_read(argv[1]);
    const int got = file < 0 ? -1 : os_read(file, keys, sizeof keys);
    if (file >= 0) os_close(file);
    if (got < 0) {
        say("TYPEIN: cannot read ", argv[1]);
        return 255;
    }
    for (int i = 0; i < got; ++i) keys[i] = char(keys[i] ^ 0x80);
    dos_tail_after_words(2, child_tail);

    uint16_t ax = 0x351C, bx = 0, es = 0;
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %2\n\t"
                 "popw %%es"
                 : "+a"(ax), "=b"(bx), "=r"(es)
                 :
                 : "memory");
    typein_old[0] = bx;
    typein_old[1] = es;
    typein_next = uint16_t(uintptr_t(keys));
    typein_end = uint16_t(uintptr_t(keys) + unsigned(got));
    set_vector(uint16_t(uintptr_t(&typein_tick)), dos_segment_of(nullptr));
    const int result = dos_exec(argv[2], child_tail, dos_segment_of(dos_env_table));
    set_vector(typein_old[0], typein_old[1]);
    for (char& c : keys) c = 0;
    if (result < 0) {
        say("TYPEIN: cannot run ", argv[2]);
        return 255;
    }
    return dos_child_exit_code();
}
