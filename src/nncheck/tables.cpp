// tables.cpp: the checker's fixed hash tables of addresses and names: bounded memory for a database of any length.
#include "nncheck/nncheck.h"
#include "platform/platform.h"
#include "runtime/text.h"

#include <stddef.h>

namespace {
// The address records, the names' keys and the lines of their first
// entries lie in far memory, one block for the run: they would fill most of
// the DOS program's 64 KiB. A record is read as a copy and written back.
// The keys are kept without a terminator (one shorter stops at a 0), apart
// from the lines: a terminator would cost a byte and alignment another for
// each.
enum : unsigned {
    KEY = NNCHECK_NAME_KEY_SIZE - 1,
    ADDRESSES_AT = 0,
    KEYS_AT = ADDRESSES_AT + NNCHECK_TABLE_SLOTS * sizeof(NncheckAddress),
    LINES_AT = KEYS_AT + NNCHECK_TABLE_SLOTS * KEY,
    TABLES_SIZE = LINES_AT + NNCHECK_TABLE_SLOTS * sizeof(uint16_t),
};
static_assert(TABLES_SIZE <= 0xFFFF, "the tables fit one block of far memory");
static_assert(NNCHECK_TABLES_KB == (TABLES_SIZE + 1023) / 1024, "the refusal names the tables' size");
OsFar tables;
// One bit a name slot: the first entry's name is longer than its key.
uint8_t long_names[NNCHECK_TABLE_SLOTS / 8];
unsigned address_count;
unsigned name_count;

static_assert((NNCHECK_TABLE_SLOTS & (NNCHECK_TABLE_SLOTS - 1)) == 0, "slots are masked");
static_assert(NNCHECK_TABLE_SLOTS <= 0x400, "a slot fits the 10 bits of an NncheckWritten");

unsigned address_at(uint16_t slot, unsigned field = 0) { return ADDRESSES_AT + slot * sizeof(NncheckAddress) + field; }

NncheckAddress read_address(uint16_t slot) {
    NncheckAddress a;
    os_far_read(tables, address_at(slot), &a, sizeof a);
    return a;
}

uint16_t read_word(unsigned offset) {
    uint16_t w;
    os_far_read(tables, offset, &w, sizeof w);
    return w;
}

void write_word(unsigned offset, uint16_t w) { os_far_write(tables, offset, &w, sizeof w); }

uint16_t own_line(uint16_t slot) { return read_word(address_at(slot, offsetof(NncheckAddress, own_line))); }
uint16_t own_of(uint16_t slot) { return read_word(address_at(slot, offsetof(NncheckAddress, own))); }

struct Key {
    char text[KEY];
};
Key read_key(uint16_t slot) {
    Key k;
    os_far_read(tables, KEYS_AT + slot * KEY, k.text, KEY);
    return k;
}

// NncheckAddress::own: the name slot in the low 11 bits (OWN_NO_NAME for
// none), whether the address is its entry's first, and from bit 12 the
// notation that entry writes it in.
enum : uint16_t { OWN_NO_NAME = 0x7FF, OWN_FIRST = 0x800 };

unsigned hex_value(char c) { return c <= '9' ? unsigned(c - '0') : unsigned(c - 'A' + 10); }

// FNV-1a over the bytes.
unsigned hash(const uint8_t* bytes, unsigned n) {
    uint32_t h = 2166136261u;
    for (unsigned i = 0; i < n; ++i) h = (h ^ bytes[i]) * 16777619u;
    return unsigned(h ^ (h >> 16)) & (NNCHECK_TABLE_SLOTS - 1);
}

void pack(const char* digits, uint8_t (&bytes)[6]) {
    for (unsigned i = 0; i < 6; ++i) bytes[i] = uint8_t(hex_value(digits[2 * i]) << 4 | hex_value(digits[2 * i + 1]));
}

bool same_bytes(const uint8_t* a, const uint8_t* b) {
    for (unsigned i = 0; i < 6; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool same_name(const Key& k, const char* name, unsigned length) {
    const char* key = k.text;
    for (unsigned i = 0; i < length; ++i)
        if (key[i] != name[i]) return false;
    return length == KEY || key[length] == 0;
}

// The slot holding the address, or else the empty slot where it would go
// (NNCHECK_NONE when the table is full and does not hold it).
uint16_t probe_address(const uint8_t (&bytes)[6]) {
    unsigned slot = hash(bytes, 6);
    for (unsigned tries = 0; tries < NNCHECK_TABLE_SLOTS; ++tries, slot = (slot + 1) & (NNCHECK_TABLE_SLOTS - 1)) {
        // The key bytes and own_line, which follows them: one read a probe.
        uint8_t seen[offsetof(NncheckAddress, own_line) + 2];
        static_assert(offsetof(NncheckAddress, own_line) == sizeof NncheckAddress::bytes, "own_line follows the bytes");
        os_far_read(tables, address_at(uint16_t(slot)), seen, sizeof seen);
        if (!(seen[6] | seen[7]) || same_bytes(seen, bytes)) return uint16_t(slot);
    }
    return NNCHECK_NONE;
}

// A name's key: what Windows keeps of it. Longer than a name can be: none.
unsigned key_length(unsigned length) { return length > NNCHECK_NAME_KEY_SIZE - 1 ? NNCHECK_NAME_KEY_SIZE - 1 : length; }
bool keyable(unsigned length) { return length && length < COMPUTER_NAME_SIZE; }

uint16_t probe_name(const char* name, unsigned length) {
    unsigned slot = hash(reinterpret_cast<const uint8_t*>(name), length);
    for (unsigned tries = 0; tries < NNCHECK_TABLE_SLOTS; ++tries, slot = (slot + 1) & (NNCHECK_TABLE_SLOTS - 1)) {
        const Key k = read_key(uint16_t(slot));
        if (!k.text[0] || same_name(k, name, length)) return uint16_t(slot);
    }
    return NNCHECK_NONE;
}
}  // namespace

NncheckNotation nncheck_notation(const char* address, unsigned length) {
    if (length == ADDRESS_DIGITS) return NNCHECK_BARE;
    if (address[4] == '.') return NNCHECK_DOTS;
    if (address[4] == '-') return NNCHECK_FOUR_DASHES;
    return address[2] == '-' ? NNCHECK_DASHES : NNCHECK_COLONS;
}

bool nncheck_tables_take() { return tables || (tables = os_far_take(TABLES_SIZE)) != 0; }

void nncheck_tables_clear() {
    static const uint8_t zeroes[64] = {};
    for (unsigned at = 0; at < TABLES_SIZE; at += sizeof zeroes)
        os_far_write(tables, at, zeroes, TABLES_SIZE - at < sizeof zeroes ? TABLES_SIZE - at : sizeof zeroes);
    for (uint8_t& bits : long_names) bits = 0;
    address_count = name_count = 0;
}

uint16_t nncheck_find_address(const char* digits) {
    uint8_t bytes[6];
    pack(digits, bytes);
    const uint16_t slot = probe_address(bytes);
    return slot != NNCHECK_NONE && own_line(slot) ? slot : NNCHECK_NONE;
}

uint16_t nncheck_add_address(const char* digits, uint16_t line, NncheckNotation notation, bool first_of_entry) {
    uint8_t bytes[6];
    pack(digits, bytes);
    const uint16_t slot = probe_address(bytes);
    if (slot == NNCHECK_NONE || own_line(slot)) return slot;
    if (address_count + 1 >= NNCHECK_TABLE_SLOTS) return NNCHECK_NONE;  // one slot stays empty: probes end
    ++address_count;
    NncheckAddress a;
    for (unsigned i = 0; i < 6; ++i) a.bytes[i] = bytes[i];
    a.own_line = line;
    a.own = uint16_t(OWN_NO_NAME | (first_of_entry ? OWN_FIRST : 0) | notation << 12);
    a.found_line = 0;
    os_far_write(tables, address_at(slot), &a, sizeof a);
    return slot;
}

uint16_t nncheck_find_name(const char* name, unsigned length) {
    if (!keyable(length)) return NNCHECK_NONE;
    const uint16_t slot = probe_name(name, key_length(length));
    return slot != NNCHECK_NONE && read_key(slot).text[0] ? slot : NNCHECK_NONE;
}

uint16_t nncheck_add_name(const char* name, unsigned length, uint16_t line) {
    if (!keyable(length)) return NNCHECK_NONE;
    const unsigned key = key_length(length);
    const uint16_t slot = probe_name(name, key);
    if (slot == NNCHECK_NONE || read_key(slot).text[0]) return slot;
    if (name_count + 1 >= NNCHECK_TABLE_SLOTS) return NNCHECK_NONE;
    ++name_count;
    Key k;
    for (unsigned i = 0; i < KEY; ++i) k.text[i] = i < key ? name[i] : 0;
    os_far_write(tables, KEYS_AT + slot * KEY, k.text, KEY);
    write_word(LINES_AT + slot * 2u, line);
    if (length > key) long_names[slot / 8] = uint8_t(long_names[slot / 8] | 1u << (slot % 8));
    return slot;
}

NncheckAddress nncheck_address(uint16_t slot) { return read_address(slot); }
void nncheck_set_found_line(uint16_t slot, uint16_t line) {
    write_word(address_at(slot, offsetof(NncheckAddress, found_line)), line);
}

const char* nncheck_name_text(uint16_t slot) {
    static char text[NNCHECK_NAME_KEY_SIZE];
    const Key k = read_key(slot);
    text_copy_n(text, k.text, KEY);  // a shorter key ends at its first 0
    return text;
}

uint16_t nncheck_name_line(uint16_t slot) { return read_word(LINES_AT + slot * 2u); }
bool nncheck_name_is_long(uint16_t slot) { return long_names[slot / 8] >> (slot % 8) & 1; }

uint16_t nncheck_own_name(uint16_t slot) {
    const uint16_t name = own_of(slot) & OWN_NO_NAME;
    return name == OWN_NO_NAME ? NNCHECK_NONE : name;
}

void nncheck_set_own_name(uint16_t slot, uint16_t name) {
    const uint16_t own = own_of(slot);
    write_word(address_at(slot, offsetof(NncheckAddress, own)),
               uint16_t((own & ~OWN_NO_NAME) | (name == NNCHECK_NONE ? unsigned(OWN_NO_NAME) : name)));
}

NncheckNotation nncheck_own_notation(uint16_t slot) { return NncheckNotation(own_of(slot) >> 12 & 7); }

NncheckWritten nncheck_own_address_of(uint16_t line) {
    for (uint16_t slot = 0; slot < NNCHECK_TABLE_SLOTS; ++slot) {
        const NncheckAddress a = read_address(slot);
        if (a.own_line == line && a.own & OWN_FIRST) return nncheck_written(slot, nncheck_own_notation(slot));
    }
    return NNCHECK_NONE;
}

void nncheck_address_text(uint16_t slot, NncheckNotation notation, HardwareAddress& text) {
    const char separator = "\0-:.-"[notation];
    const unsigned group = notation >= NNCHECK_DOTS ? 4 : 2;
    const NncheckAddress a = read_address(slot);
    unsigned n = 0;
    for (unsigned i = 0; i < 2 * 6; ++i) {
        if (separator && i && i % group == 0) text[n++] = separator;
        const unsigned nibble = (a.bytes[i / 2] >> (i % 2 ? 0 : 4)) & 15;
        text[n++] = "0123456789ABCDEF"[nibble];
    }
    text[n] = 0;
}
