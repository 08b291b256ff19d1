// startup.cpp: builds the environment table and argv from the PSP, then runs program_main (start.S comes here).
#include "platform/dos/dos_internal.h"

namespace {

// The tail holds at most 127 characters, so at most 64 words; argv[0] and the
// closing null come on top.
enum : unsigned { TAIL_MAX = 127, ARG_MAX = TAIL_MAX / 2 + 1 + 2 };

// The path stays: the constant data is read again from the file after each
// command. The arguments are transient (platform.h).
char program_path[OS_PATH_MAX];
OS_TRANSIENT char tail_words[TAIL_MAX + 1];
OS_TRANSIENT char* arguments[ARG_MAX];

// A byte of another segment; FS, which compiled code never uses, reaches it.
uint8_t far_byte(uint16_t segment, uint32_t offset) {
    uint8_t value;
    asm volatile("movw %1, %%fs\n\t"
                 "movb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(offset));
    return value;
}

[[noreturn]] void refuse_to_start(const char* message) {
    dos_write_text(OS_STDERR, message);
    os_exit(255);
}

// Copies the environment strings and the empty string that ends them into
// the table behind the stack, and sizes the table: them and DOS_ENV_ROOM
// bytes more. The offset just past that empty string (where DOS 3+ puts
// the 0001 word) is returned. The table is never cut short: an environment
// that does not fit stops the program.
uint32_t copy_environment(uint16_t segment) {
    static_assert(OS_ENV_MAX == 2048, "the message below names the size");
    // The bytes of the block DOS gave from the table's start to its end.
    const uint32_t room = uint32_t(dos_psp.end_segment - dos_segment_of(nullptr)) * 16 - uintptr_t(dos_env_table);
    uint32_t at = 0;
    while (segment && far_byte(segment, at) != 0) {
        char c;
        do {
            if (at + 2 > OS_ENV_MAX)
                refuse_to_start("The environment is larger than the 2048 bytes this program keeps\r\n");
            if (at + 2 > room) refuse_to_start("Not enough memory to run this program\r\n");
            c = char(far_byte(segment, at));
            dos_env_table[at++] = c;
        } while (c != 0);
    }
    dos_env_table[at] = 0;
    dos_env_capacity = at + 1 + DOS_ENV_ROOM < OS_ENV_MAX ? at + 1 + DOS_ENV_ROOM : OS_ENV_MAX;
    if (dos_env_capacity > room) refuse_to_start("Not enough memory to run this program\r\n");
    return at + 1;
}

// The program's path follows the environment after the word 0001.
void copy_program_path(uint16_t segment, uint32_t at) {
    if (far_byte(segment, at) != 1 || far_byte(segment, at + 1) != 0) return;
    at += 2;
    for (unsigned i = 0;; ++i, ++at) {
        if (i == OS_PATH_MAX) refuse_to_start("The program's path is too long\r\n");
        program_path[i] = char(far_byte(segment, at));
        if (program_path[i] == 0) return;
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits the command tail in place at blanks and tabs; returns argc.
int split_tail() {
    unsigned length = dos_psp.tail_length;
    if (length > TAIL_MAX) length = TAIL_MAX;
    int count = 0;
    arguments[count++] = program_path;
    bool in_word = false;
    for (unsigned i = 0; i < length && dos_psp.tail[i] != '\r'; ++i) {
        char c = dos_psp.tail[i];
        if (is_blank(c)) {
            in_word = false;
            continue;  // tail_words[i] stays 0 (.bss): it ends the word before
        }
        tail_words[i] = c;
        if (!in_word && count < int(ARG_MAX) - 1) arguments[count++] = &tail_words[i];
        in_word = true;
    }
    arguments[count] = nullptr;
    return count;
}

// The block DOS gave the environment is freed once it is copied: the table
// is what every child gets, and the block would otherwise stay taken while
// a child runs. PSP:2Ch is cleared so that nothing reads the freed block.
void free_environment(uint16_t segment) {
    dos_psp.env_segment = 0;
    asm volatile("pushw %%es\n\t"
                 "movw %0, %%es\n\t"
                 "movb $0x49, %%ah\n\t"
                 "int $0x21\n\t"
                 "popw %%es"
                 :
                 : "r"(segment)
                 : "ax", "memory", "cc");
}

}  // namespace

const char* dos_program_path() { return program_path; }

extern "C" [[noreturn]] void dos_start() {
    const uint16_t segment = dos_psp.env_segment;
    const uint32_t after = copy_environment(segment);
    if (segment) {
        copy_program_path(segment, after);
        free_environment(segment);
    }
    int argc = split_tail();
    os_exit(program_main(argc, arguments));
}
