// keyfeed.cpp: KEYFEED keys: puts keys into the BIOS keyboard buffer, as if typed, for the next program that reads the console.
//
// Redirected input is a file and never shows how a program reads the
// console itself; keys in the BIOS buffer do. The keys are the command
// tail after its first blank, with \r for Enter, \n for Ctrl-J (a line
// feed), \b for Backspace, \c for Ctrl-C, \p for Ctrl-Break (Ctrl-Pause: INT 1Bh
// called, as the BIOS does, then the word 0000) and \\ for a backslash. What the buffer held
// before is dropped first. The buffer holds 15 keys: a longer feed is
// refused whole (status 1, a message on standard error) rather than typed
// in part.
#include "platform/dos/dos_internal.h"

namespace {
enum : unsigned { BUFFER_KEYS = 15 };

struct Key {
    uint8_t ascii;
    uint8_t scan;  // what the BIOS gives beside the character; DOS hands programs the character alone
};

Key keys[BUFFER_KEYS];

// Reads the keys of the tail; false when it holds more than the buffer or a
// bad escape.
bool parse(unsigned* count) {
    const unsigned length = dos_psp.tail_length;
    unsigned n = 0;
    for (unsigned i = length > 0 && dos_psp.tail[0] == ' ' ? 1 : 0; i < length; ++i) {
        Key key = {uint8_t(dos_psp.tail[i]), 0};
        if (key.ascii == '\\') {
            const char next = ++i < length ? dos_psp.tail[i] : 0;
            if (next == 'r') key = {'\r', 0x1C};
            else if (next == 'n') key = {'\n', 0x24};
            else if (next == 'b') key = {8, 0x0E};
            else if (next == 'c') key = {3, 0x2E};
            else if (next == 'p') key = {0, 0};
            else if (next == '\\') key = {'\\', 0x2B};
            else return false;
        }
        if (n == BUFFER_KEYS) return false;
        keys[n++] = key;
    }
    *count = n;
    return true;
}

bool bios_key_waiting() {
    uint16_t ax = 0x0100;
    bool none;
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(none) : : "memory");
    return !none;
}

void bios_take_key() {
    uint16_t ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
}

// INT 16h AH=05h: AL=0 when the key went in, 1 when the buffer was full.
bool bios_put_key(const Key& key) {
    uint16_t ax = 0x0500, cx = uint16_t(key.scan << 8 | key.ascii);
    asm volatile("int $0x16" : "+a"(ax), "+c"(cx) : : "memory", "cc");
    return (ax & 0xFF) == 0;
}
}  // namespace

int program_main(int, char**) {
    unsigned count = 0;
    if (!parse(&count)) {
        dos_write_text(OS_STDERR, "KEYFEED: at most 15 keys, escapes \\r \\n \\b \\c \\p \\\\ only\r\n");
        return 1;
    }
    while (bios_key_waiting()) bios_take_key();
    for (unsigned i = 0; i < count; ++i) {
        if (keys[i].ascii == 0 && keys[i].scan == 0) asm volatile("int $0x1b" : : : "memory");
        if (!bios_put_key(keys[i])) {
            dos_write_text(OS_STDERR, "KEYFEED: the keyboard buffer is full\r\n");
            return 1;
        }
    }
    return 0;
}
