// memwalk.cpp: MEMWALK.COM log label...: appends to log what a program started now finds in conventional memory: the memory control blocks, and every copy of a secret outside its own block.
//
// The secret is the text whose hexadecimal digits C:\FIXTURE\SECRET.HEX
// holds, so no plain copy of it comes in with the file; without that file
// only the blocks are listed. A copy is a run of at least RUN_MIN of the
// secret's characters in their order, either byte after byte or at every
// second byte, as the BIOS keyboard buffer holds keys (character, scan
// code). Before it looks, the program plants one copy of each kind in a
// block of its own outside its program block, so every listing shows that
// the search finds what it looks for; that block is wiped and freed before
// the program ends. Lines appended:
//
//   == label
//   block MMMM owner OOOO paragraphs NNNN name NAME   (each block of the chain, hexadecimal)
//   self PPPP                                          (this program's PSP)
//   copy at LLLLL stride S characters A-B of N in MMMM owner OOOO [planted]
//   end
//
// A copy below the first block (DOS's own data, the BIOS data area) is
// "in DOS". The secret's characters must all differ, so a byte tells at
// once where in the secret a run would stand.
#include "runtime/stream.h"
#include "tests/dos/programs/dos_child.h"

namespace {
enum : unsigned { SECRET_MAX = 64, RUN_MIN = 4, BLOCKS_MAX = 128, PLANT_PARAGRAPHS = 8, STRIDE_PLANT = 64 };
const char SECRET_FILE[] = "C:\\FIXTURE\\SECRET.HEX";

char secret[SECRET_MAX];
unsigned secret_length;
int16_t place_of[256];  // where each byte stands in the secret, or -1

struct Block {
    uint16_t mcb, owner, paragraphs;
    char name[9];
};
Block blocks[BLOCKS_MAX];
unsigned block_count;
uint32_t own_start, own_end;  // this program's block, linear
uint16_t plant;               // the planted block's segment, or 0
Stream* log;
char hex_text[8];

uint8_t peek(uint32_t linear) {
    uint8_t value;
    asm volatile("movw %1, %%fs\n\t"
                 "movb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(uint16_t(linear >> 4)), "r"(uint32_t(linear & 15)));
    return value;
}

uint16_t peek16(uint32_t linear) { return uint16_t(peek(linear) | (peek(linear + 1) << 8)); }

void poke(uint32_t linear, uint8_t value) {
    asm volatile("movw %0, %%fs\n\t"
                 "movb %2, %%fs:(%1)"
                 :
                 : "r"(uint16_t(linear >> 4)), "r"(uint32_t(linear & 15)), "q"(value)
                 : "memory");
}

const char* hex(uint32_t value, unsigned digits) {
    for (unsigned i = 0; i < digits; ++i) hex_text[i] = "0123456789ABCDEF"[(value >> (4 * (digits - 1 - i))) & 15];
    hex_text[digits] = 0;
    return hex_text;
}

// INT 21h with AX and BX, ES as given; AX out, CF as the result.
bool dos_call(uint16_t& ax, uint16_t& bx, uint16_t es) {
    bool failed;
    asm volatile("pushw %%es\n\t"
                 "movw %3, %%es\n\t"
                 "int $0x21\n\t"
                 "popw %%es"
                 : "=@ccc"(failed), "+a"(ax), "+b"(bx)
                 : "r"(es)
                 : "cx", "dx", "memory");
    return !failed;
}

uint16_t first_mcb() {
    uint16_t mcb;
    asm volatile("pushw %%es\n\t"
                 "movb $0x52, %%ah\n\t"
                 "int $0x21\n\t"
                 "movw %%es:-2(%%bx), %%ax\n\t"
                 "popw %%es"
                 : "=a"(mcb)
                 :
                 : "bx", "cx", "dx", "memory");
    return mcb;
}

bool read_secret() {
    int handle = os_open_read(SECRET_FILE);
    if (handle < 0) return false;
    char digits[2 * SECRET_MAX];
    int got = os_read(handle, digits, sizeof digits);
    os_close(handle);
    for (unsigned i = 0; i < 256; ++i) place_of[i] = -1;
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (int i = 0; i + 1 < got && digits[i] > ' ' && secret_length < SECRET_MAX; i += 2) {
        uint8_t c = uint8_t(value(digits[i]) * 16 + value(digits[i + 1]));
        if (place_of[c] >= 0) {
            stream_printf(log, "secret refused: its characters must all differ\n");
            return false;
        }
        place_of[c] = int16_t(secret_length);
        secret[secret_length++] = char(c);
    }
    return secret_length >= RUN_MIN;
}

void walk_blocks() {
    uint16_t mcb = first_mcb();
    for (block_count = 0; block_count < BLOCKS_MAX;) {
        const uint32_t at = uint32_t(mcb) * 16;
        const uint8_t type = peek(at);
        if (type != 'M' && type != 'Z') {
            stream_printf(log, "chain broken at %s\n", hex(mcb, 4));
            return;
        }
        Block& b = blocks[block_count++];
        b.mcb = mcb;
        b.owner = peek16(at + 1);
        b.paragraphs = peek16(at + 3);
        for (unsigned i = 0; i < 8; ++i) {
            const char c = char(peek(at + 8 + i));
            b.name[i] = (c > ' ' && c < 127) ? c : 0;
            if (!b.name[i]) break;
        }
        stream_printf(log, "block %s", hex(b.mcb, 4));
        stream_printf(log, " owner %s", hex(b.owner, 4));
        stream_printf(log, " paragraphs %s name %s\n", hex(b.paragraphs, 4), b.name);
        if (type == 'Z') return;
        mcb = uint16_t(mcb + b.paragraphs + 1);
    }
}

const Block* block_at(uint32_t linear) {
    for (unsigned i = 0; i < block_count; ++i) {
        const uint32_t start = (uint32_t(blocks[i].mcb) + 1) * 16;
        if (linear >= start - 16 && linear < start + uint32_t(blocks[i].paragraphs) * 16) return &blocks[i];
    }
    return nullptr;
}

bool own(uint32_t linear) { return linear >= own_start && linear < own_end; }

void report(uint32_t at, unsigned stride, unsigned first, unsigned count) {
    stream_printf(log, "copy at %s stride %u characters %u-%u of %u", hex(at, 5), stride, first + 1, first + count,
                  secret_length);
    const Block* b = block_at(at);
    if (!b) {
        stream_print(log, " in DOS\n");
        return;
    }
    stream_printf(log, " in %s", hex(b->mcb, 4));
    stream_printf(log, " owner %s%s\n", hex(b->owner, 4), plant && b->mcb == plant - 1 ? " planted" : "");
}

void scan(uint32_t top) {
    for (uint32_t p = 0; p < top; ++p) {
        if (own(p)) {
            p = own_end - 1;
            continue;
        }
        const int j = place_of[peek(p)];
        if (j < 0) continue;
        for (unsigned stride = 1; stride <= 2; ++stride) {
            // Only where a run starts: one stride back does not continue it.
            if (j > 0 && p >= stride && !own(p - stride) && peek(p - stride) == uint8_t(secret[j - 1])) continue;
            unsigned n = 1;
            while (j + n < secret_length && p + n * stride < top && !own(p + n * stride) &&
                   peek(p + n * stride) == uint8_t(secret[j + n]))
                ++n;
            if (n >= RUN_MIN) report(p, stride, unsigned(j), n);
        }
    }
}

// Keeps only its own block (image and environment table), then takes a small block of its own for the plants.
void plant_copies() {
    uint16_t psp = dos_segment_of(nullptr);
    uint16_t ax = 0x4A00, bx = dos_kept_paragraphs();
    dos_call(ax, bx, psp);
    ax = 0x4800, bx = PLANT_PARAGRAPHS;
    if (!dos_call(ax, bx, psp)) {
        stream_print(log, "no block to plant in\n");
        return;
    }
    plant = ax;
    const uint32_t at = uint32_t(plant) * 16;
    for (unsigned i = 0; i < PLANT_PARAGRAPHS * 16; ++i) poke(at + i, 0);
    for (unsigned i = 0; i < secret_length; ++i) {
        poke(at + i, uint8_t(secret[i]));
        poke(at + STRIDE_PLANT + 2 * i, uint8_t(secret[i]));
        poke(at + STRIDE_PLANT + 2 * i + 1, 0x1E);
    }
}

void unplant() {
    if (!plant) return;
    for (unsigned i = 0; i < PLANT_PARAGRAPHS * 16; ++i) poke(uint32_t(plant) * 16 + i, 0);
    uint16_t ax = 0x4900, bx = 0;
    dos_call(ax, bx, plant);
}
}  // namespace

int program_main(int argc, char** argv) {
    if (argc < 2) {
        dos_write_text(OS_STDERR, "usage: MEMWALK log label...\r\n");
        return 255;
    }
    log = stream_open_append(argv[1]);
    if (!log) log = stream_create(argv[1]);
    if (!log) return 255;
    stream_print(log, "==");
    for (int i = 2; i < argc; ++i) stream_printf(log, " %s", argv[i]);
    stream_print(log, "\n");
    const bool searching = read_secret();
    if (searching) plant_copies();
    walk_blocks();
    const uint16_t psp = dos_segment_of(nullptr);
    stream_printf(log, "self %s\n", hex(psp, 4));
    own_start = uint32_t(psp) * 16;
    own_end = own_start + uint32_t(peek16(own_start - 16 + 3)) * 16;
    if (searching) {
        // Conventional memory as the BIOS counts it (kilobytes at 0040:0013).
        scan(uint32_t(peek16(0x413)) * 1024);
        unplant();
        // This program's block is freed as it ends: no copy of its own may stay for the next look.
        for (char& c : secret) c = 0;
    }
    stream_print(log, "end\n");
    stream_close(log);
    return 0;
}
