// dos_internal.h: what the DOS start-up, platform and tools share beyond platform.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/platform.h"

// The Program Segment Prefix DOS builds below 0x100. The linker places the
// symbol at offset 0 of the segment, so its fields are plain DS accesses.
struct DosPsp {
    uint8_t int20[2];
    uint16_t end_segment;      // first segment past the memory block DOS gave
    uint8_t reserved1[0x0A];
    uint16_t break_vector[2];  // 0Eh: the INT 23h handler when DOS started the program (offset, segment); restored at exit
    uint8_t reserved2[0x1A];
    uint16_t env_segment;      // 2Ch: the environment block, or 0
    uint8_t reserved3[0x2E];
    uint8_t fcb1[0x10];        // 5Ch
    uint8_t fcb2[0x14];        // 6Ch
    uint8_t tail_length;       // 80h: command tail, counted and ended by CR
    char tail[0x7F];
};
static_assert(offsetof(DosPsp, break_vector) == 0x0E && offsetof(DosPsp, env_segment) == 0x2C, "PSP layout");
static_assert(offsetof(DosPsp, fcb1) == 0x5C && offsetof(DosPsp, fcb2) == 0x6C, "PSP layout");
static_assert(offsetof(DosPsp, tail_length) == 0x80 && sizeof(DosPsp) == 0x100, "PSP layout");

extern "C" {
// support.cpp: the four functions g++ emits calls to.
void* memcpy(void* dst, const void* src, size_t n);
void* memmove(void* dst, const void* src, size_t n);
void* memset(void* dst, int value, size_t n);
int memcmp(const void* a, const void* b, size_t n);
}

extern "C" DosPsp dos_psp;
// PSP, image, .bss and stack, in paragraphs (com.ld).
extern "C" char __image_paragraphs[];

// The program's own environment: ASCIZ "NAME=value" strings, then an empty
// string, as DOS lays out an environment block. It follows the stack,
// paragraph-aligned, so a child gets it as its environment segment as it
// stands, and holds dos_env_capacity bytes: the environment the program
// started with and room for what it sets (COMSPEC), at most OS_ENV_MAX.
extern "C" char dos_env_table[];
extern unsigned dos_env_capacity;
// The bytes of the table in use: its strings and the empty one that ends them.
unsigned dos_env_bytes();
enum : unsigned { DOS_ENV_ROOM = 64 };

// The paragraphs of the program's whole block: PSP, image, .bss, stack,
// transient storage and environment table.
inline uint16_t dos_kept_paragraphs() { return uint16_t((uintptr_t(dos_env_table) + dos_env_capacity + 15) >> 4); }

// The program's own path, as DOS gives it behind the environment; empty
// when the program was started without an environment (startup.cpp).
const char* dos_program_path();

// The segment that holds a paragraph-aligned object of the program.
uint16_t dos_segment_of(const void* aligned);

// The parameter block of EXEC (AX=4B00h).
struct DosExecBlock {
    uint16_t env_segment;
    uint16_t tail_offset, tail_segment;
    uint16_t fcb1_offset, fcb1_segment;
    uint16_t fcb2_offset, fcb2_segment;
};

// Runs a program (a DOS path) with AX=4B00h: tail is a counted command tail
// ending in CR, env_segment the environment block the child gets a copy of
// (dos_segment_of(dos_env_table) for the program's own; the block DOS gave
// the program is freed at start-up, so 0 must not be passed). Shrinks the
// program's memory block to keep paragraphs first (EXEC fails while it
// holds all memory). 0, or a negated error.
int dos_exec(const char* program, const char* tail, uint16_t env_segment, uint16_t keep = dos_kept_paragraphs());

// A text (and its length) for start-up messages and tools, with no runtime stream.
void dos_write_text(int handle, const char* text);
unsigned dos_length(const char* text);
