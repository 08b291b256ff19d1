// address.cpp: the notations of a hardware address, and finding one in a line of the names database.
#include "namesfile/namesfile.h"
#include "runtime/text.h"

namespace {
enum CharKind { OTHER, HEX, SEPARATOR };

CharKind kind_of(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) return HEX;
    return c == '-' || c == ':' || c == '.' ? SEPARATOR : OTHER;
}
}  // namespace

unsigned namesfile_address_at(const char* p, unsigned room, AddressDigits& digits) {
    // The character after the first pair tells pairs ('-' or ':') from
    // groups of four ('.' after the first four) and from bare digits; the
    // other separators must be the same character.
    const char* notation = "HHHHHHHHHHHH";
    if (room > 4 && p[4] == '.') notation = "HHHHsHHHHsHHHH";
    if (room > 2 && (p[2] == '-' || p[2] == ':')) notation = "HHsHHsHHsHHsHHsHH";
    const unsigned length = text_length(notation);
    if (length > room) return 0;
    unsigned n = 0;
    for (unsigned i = 0; i < length; ++i) {
        if (notation[i] == 's') {
            if (p[i] != p[notation[2] == 's' ? 2 : 4]) return 0;
        } else {
            if (kind_of(p[i]) != HEX) return 0;
            digits[n++] = p[i];
        }
    }
    digits[n] = 0;
    return length;
}

bool namesfile_address_digits(const char* text, unsigned length, AddressDigits& digits) {
    return namesfile_address_at(text, length, digits) == length;
}

void namesfile_address_key(const HardwareAddress& address, EntryKey& key) {
    AddressDigits digits;
    const bool is_address = namesfile_address_digits(address, text_length(address), digits);
    key.kind = is_address ? EntryKey::DIGITS : EntryKey::TEXT;
    text_copy(key.text, is_address ? digits : address);  // always fits
    key.length = text_length(key.text);
    text_upcase(key.text, key.length);
}

bool namesfile_name_key(const char* name, EntryKey& key) {
    key.kind = EntryKey::NAME;
    const bool fits = text_copy(key.text, name);
    key.length = text_length(key.text);
    text_upcase(key.text, key.length);
    return fits;
}

const char* namesfile_find_address(const char* piece, unsigned n, const EntryKey& key) {
    if (key.kind == EntryKey::TEXT) return text_find(piece, n, key.text, key.length);
    // Every notation starts with the first two digits: only where they
    // stand is a notation read.
    const char* const end = piece + n;
    for (const char* p = piece; (p = text_find(p, unsigned(end - p), key.text, 2)); ++p) {
        AddressDigits digits;
        const unsigned length = namesfile_address_at(p, unsigned(end - p), digits);
        if (!length || !text_equal(digits, key.text)) continue;
        // The bare digits count anywhere; a joined notation only as a whole.
        if (length == ADDRESS_DIGITS ||
            ((p == piece || kind_of(p[-1]) == OTHER) && (p + length == end || kind_of(p[length]) == OTHER)))
            return p;
    }
    return nullptr;
}
