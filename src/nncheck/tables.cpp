// tables.cpp: the checker's fixed hash tables of addresses and names: bounded memory for a database of any length.
#include "nncheck/nncheck.h"

namespace {
NncheckAddress addresses[NNCHECK_TABLE_SLOTS];
NncheckName names[NNCHECK_TABLE_SLOTS];
// 0: the address slot is empty; else 1 and the notation of its own entry.
uint8_t address_state[NNCHECK_TABLE_SLOTS];
unsigned address_count;
unsigned name_count;

static_assert((NNCHECK_TABLE_SLOTS & (NNCHECK_TABLE_SLOTS - 1)) == 0, "slots are masked");
static_assert(NNCHECK_TABLE_SLOTS <= 0x400, "a slot fits the 10 bits of an NncheckWritten");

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

bool same_name(const char* key, const char* name, unsigned length) {
    for (unsigned i = 0; i < length; ++i)
        if (key[i] != name[i]) return false;
    return key[length] == 0;
}

// The slot holding the address, or else the empty slot where it would go
// (NNCHECK_NONE when the table is full and does not hold it).
uint16_t probe_address(const uint8_t (&bytes)[6]) {
    unsigned slot = hash(bytes, 6);
    for (unsigned tries = 0; tries < NNCHECK_TABLE_SLOTS; ++tries, slot = (slot + 1) & (NNCHECK_TABLE_SLOTS - 1)) {
        if (!address_state[slot] || same_bytes(addresses[slot].bytes, bytes)) return uint16_t(slot);
    }
    return NNCHECK_NONE;
}

uint16_t probe_name(const char* name, unsigned length) {
    unsigned slot = hash(reinterpret_cast<const uint8_t*>(name), length);
    for (unsigned tries = 0; tries < NNCHECK_TABLE_SLOTS; ++tries, slot = (slot + 1) & (NNCHECK_TABLE_SLOTS - 1)) {
        if (!names[slot].text[0] || same_name(names[slot].text, name, length)) return uint16_t(slot);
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

void nncheck_tables_clear() {
    for (unsigned i = 0; i < NNCHECK_TABLE_SLOTS; ++i) {
        address_state[i] = 0;
        names[i].text[0] = 0;
    }
    address_count = name_count = 0;
}

uint16_t nncheck_find_address(const char* digits) {
    uint8_t bytes[6];
    pack(digits, bytes);
    const uint16_t slot = probe_address(bytes);
    return slot != NNCHECK_NONE && address_state[slot] ? slot : NNCHECK_NONE;
}

uint16_t nncheck_add_address(const char* digits, uint16_t line, NncheckNotation notation) {
    uint8_t bytes[6];
    pack(digits, bytes);
    const uint16_t slot = probe_address(bytes);
    if (slot == NNCHECK_NONE || address_state[slot]) return slot;
    if (address_count + 1 >= NNCHECK_TABLE_SLOTS) return NNCHECK_NONE;  // one slot stays empty: probes end
    ++address_count;
    address_state[slot] = uint8_t(1 + notation);
    NncheckAddress& a = addresses[slot];
    for (unsigned i = 0; i < 6; ++i) a.bytes[i] = bytes[i];
    a.own_line = line;
    a.own_name = NNCHECK_NONE;
    a.found_line = 0;
    a.found_name = NNCHECK_NONE;
    return slot;
}

uint16_t nncheck_find_name(const char* name, unsigned length) {
    if (length == 0 || length >= NNCHECK_NAME_KEY_SIZE) return NNCHECK_NONE;
    const uint16_t slot = probe_name(name, length);
    return slot != NNCHECK_NONE && names[slot].text[0] ? slot : NNCHECK_NONE;
}

uint16_t nncheck_add_name(const char* name, unsigned length, uint16_t line, NncheckWritten address) {
    if (length == 0 || length >= NNCHECK_NAME_KEY_SIZE) return NNCHECK_NONE;
    const uint16_t slot = probe_name(name, length);
    if (slot == NNCHECK_NONE || names[slot].text[0]) return slot;
    if (name_count + 1 >= NNCHECK_TABLE_SLOTS) return NNCHECK_NONE;
    ++name_count;
    NncheckName& n = names[slot];
    for (unsigned i = 0; i < length; ++i) n.text[i] = name[i];
    n.text[length] = 0;
    n.line = line;
    n.address = address;
    return slot;
}

NncheckAddress& nncheck_address(uint16_t slot) { return addresses[slot]; }
NncheckName& nncheck_name(uint16_t slot) { return names[slot]; }

NncheckNotation nncheck_own_notation(uint16_t slot) { return NncheckNotation(address_state[slot] - 1); }

NncheckWritten nncheck_own_address_of(uint16_t line) {
    for (uint16_t slot = 0; slot < NNCHECK_TABLE_SLOTS; ++slot)
        if (address_state[slot] && addresses[slot].own_line == line) return nncheck_written(slot, nncheck_own_notation(slot));
    return NNCHECK_NONE;
}

void nncheck_address_text(uint16_t slot, NncheckNotation notation, HardwareAddress& text) {
    const char separator = "\0-:.-"[notation];
    const unsigned group = notation >= NNCHECK_DOTS ? 4 : 2;
    unsigned n = 0;
    for (unsigned i = 0; i < 2 * 6; ++i) {
        if (separator && i && i % group == 0) text[n++] = separator;
        const unsigned nibble = (addresses[slot].bytes[i / 2] >> (i % 2 ? 0 : 4)) & 15;
        text[n++] = "0123456789ABCDEF"[nibble];
    }
    text[n] = 0;
}
