// address.cpp: why a text an admin wrote as a hardware address is none: the slips that are easy to make and hard to see.
#include "nncheck/nncheck.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace {
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
}  // namespace

bool nncheck_address_fault(const char* text, unsigned length, AddressFault& reason) {
    AddressDigits digits;
    reason[0] = 0;
    if (namesfile_address_digits(text, length, digits)) return false;
    // A letter typed for the digit it looks like: O for 0, I or l for 1
    // (upper case here, as the lookup reads every line). Told when the text
    // is an address once they are digits.
    HardwareAddress fixed;
    if (text_copy_n(fixed, text, length)) {
        unsigned first = length;
        for (unsigned i = length; i-- > 0;) {
            char& c = fixed[i];
            if (c == 'O') c = '0';
            else if (c == 'I' || c == 'L') c = '1';
            else continue;
            first = i;
        }
        if (first < length && namesfile_address_digits(fixed, length, digits)) {
            const char letter = text[first] == 'L' ? 'l' : text[first];
            text_format(reason, "has the letter %c at position\t%u where the digit %c belongs", letter, first + 1,
                        fixed[first]);
            return true;
        }
    }
    unsigned count = 0;
    for (unsigned i = 0; i < length; ++i) {
        const char c = text[i];
        if (is_hex(c)) {
            ++count;
        } else if (c != '-' && c != ':' && c != '.') {
            text_format(reason, "has %c at position\t%u, which is no hexadecimal digit", c, i + 1);
            return true;
        }
    }
    if (count != ADDRESS_DIGITS)
        text_format(reason, "has %u hexadecimal digits, not 12", count);
    else
        text_format(reason, "has its 12 hexadecimal digits in none of the notations");
    return true;
}
