// address.cpp: the notations of a hardware address, and finding one in a line of the names database.
#include "namesfile/namesfile.h"
#include "runtime/format.h"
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
    // groups of four ('.' or '-' after the first four) and from bare digits;
    // the other separators must be the same character.
    const char* notation = "HHHHHHHHHHHH";
    if (room > 4 && (p[4] == '.' || p[4] == '-')) notation = "HHHHsHHHHsHHHH";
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

bool namesfile_address_fault(const char* text, unsigned length, AddressFault& reason, char glue) {
    AddressDigits digits;
    reason[0] = 0;
    if (namesfile_address_digits(text, length, digits)) return false;
    // A letter typed for the digit it looks like: O for 0, I or l for 1.
    // Told when the text is an address once they are digits.
    HardwareAddress fixed;
    if (text_copy_n(fixed, text, length)) {
        unsigned first = length;
        for (unsigned i = length; i-- > 0;) {
            char& c = fixed[i];
            const char upper = text_upper(c);
            if (upper == 'O') c = '0';
            else if (upper == 'I' || upper == 'L') c = '1';
            else continue;
            first = i;
        }
        if (first < length && namesfile_address_digits(fixed, length, digits)) {
            const char letter = text[first] == 'L' ? 'l' : text[first];
            text_format(reason, "has the letter %c at position%c%u where the digit %c belongs", letter, glue,
                        first + 1, fixed[first]);
            return true;
        }
    }
    unsigned count = 0;
    char separators[2] = {0, 0};  // the first two kinds met
    for (unsigned i = 0; i < length; ++i) {
        const char c = text[i];
        const CharKind kind = kind_of(c);
        if (kind == HEX) {
            ++count;
        } else if (kind == SEPARATOR) {
            if (!separators[0]) separators[0] = c;
            else if (c != separators[0] && !separators[1]) separators[1] = c;
        } else {
            const unsigned char u = static_cast<unsigned char>(c);
            const char* what = c == ' ' ? "a blank" : c == '\t' ? "a tab" : u < ' ' || u == 127 ? "a control character" : nullptr;
            if (what)
                text_format(reason, "has %s at position%c%u", what, glue, i + 1);
            else
                text_format(reason, "has %c at position%c%u, which is no hexadecimal digit", c, glue, i + 1);
            return true;
        }
    }
    if (count != ADDRESS_DIGITS)
        text_format(reason, "has %u hexadecimal digits, not 12", count);
    else if (separators[1])
        text_format(reason, "mixes the separators %c and %c", separators[0], separators[1]);
    else
        text_format(reason, "has its 12 hexadecimal digits in none of the notations");
    return true;
}

bool namesfile_address_key(const HardwareAddress& address, EntryKey& key) {
    AddressDigits digits;
    key.kind = EntryKey::DIGITS;
    if (!namesfile_address_digits(address, text_length(address), digits)) return false;
    text_copy(key.text, digits);  // always fits
    key.length = ADDRESS_DIGITS;
    text_upcase(key.text, key.length);
    return true;
}

bool namesfile_name_key(const char* name, EntryKey& key) {
    key.kind = EntryKey::NAME;
    const bool fits = text_copy(key.text, name);
    key.length = text_length(key.text);
    text_upcase(key.text, key.length);
    return fits;
}

const char* namesfile_find_address(const char* piece, unsigned n, const EntryKey& key) {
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
