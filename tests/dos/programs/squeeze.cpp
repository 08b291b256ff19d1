// squeeze.cpp: SQUEEZE paragraphs program [args...]: runs a program with only so many paragraphs of conventional memory free, as on a PC whose boot loaded more.
//
// This program keeps its image, then takes a block of its own that leaves
// the largest free block exactly `paragraphs` long (16 bytes each), and
// runs the program (a full path, no interpreter) with this program's tail
// after the program's name. DOS takes the child's environment copy and its
// program block from what is free. The exit status is the program's; 255
// when it could not be run, with the reason on standard error.
#include "tests/dos/programs/dos_child.h"

namespace {
char child_tail[128];

void say(const char* a, const char* b = "") {
    dos_write_text(OS_STDERR, a);
    dos_write_text(OS_STDERR, b);
    dos_write_text(OS_STDERR, "\r\n");
}

// AH=48h: a block of the paragraphs asked for; on failure BX the largest there is.
bool allocate(uint16_t& paragraphs, uint16_t& segment) {
    uint16_t ax = 0x4800;
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "+b"(paragraphs) : : "cx", "dx", "memory");
    segment = ax;
    return !failed;
}
}  // namespace

int program_main(int argc, char** argv) {
    if (argc < 3) {
        say("usage: SQUEEZE paragraphs program [args...]");
        return 255;
    }
    const uint32_t wanted = dos_number(argv[1]);
    dos_tail_after_words(2, child_tail);
    // What dos_exec does first; a second shrink there changes nothing.
    uint16_t ax = 0x4A00, bx = dos_kept_paragraphs();
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cx", "dx", "memory", "cc");
    uint16_t largest = 0xFFFF, segment = 0;
    allocate(largest, segment);
    // The block taken and the header of the rest come out of the largest.
    uint16_t take = uint16_t(largest - wanted - 1);
    if (wanted + 1 >= largest || !allocate(take, segment)) {
        say("SQUEEZE: cannot leave that little free");
        return 255;
    }
    const int result = dos_exec(argv[2], child_tail, dos_segment_of(dos_env_table));
    if (result < 0) {
        say("SQUEEZE: cannot run ", os_error_text(-result));
        return 255;
    }
    return dos_child_exit_code();
}
