// fields.cpp: an entry's fields as the checker judges them: the name, the first address or what stands for it, and the further addresses.
#include "nncheck/nncheck.h"
#include "runtime/text.h"

namespace {
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool is_separator(char c) { return c == '-' || c == ':' || c == '.'; }

// Hexadecimal digits of a field made of them and separators alone; 0 for
// any other field.
unsigned hex_digits(const char* field, unsigned length) {
    unsigned digits = 0;
    for (unsigned i = 0; i < length; ++i) {
        if (is_hex(field[i])) ++digits;
        else if (!is_separator(field[i])) return 0;
    }
    return digits;
}

// A field that is no address, but meant as one: hexadecimal digits,
// separators and the letters that look like digits (O, I, l), at least ten
// digits of them. A word of a remark written without '#' is none.
bool is_try_at_address(const char* field, unsigned length) {
    unsigned digits = 0;
    for (unsigned i = 0; i < length; ++i) {
        const char c = text_upper(field[i]);
        if (is_hex(c) || c == 'O' || c == 'I' || c == 'L') ++digits;
        else if (!is_separator(c)) return false;
    }
    return digits >= 10;
}

// Whether a field is a setting: 1 a workgroup, 2 a description, which
// runs to the end of the line; 0 none.
unsigned setting_at(const char* field, unsigned length) {
    if (text_find(field, length, namesfile_workgroup_key, sizeof "WORKGROUP=" - 1) == field) return 1;
    return text_find(field, length, namesfile_description_key, sizeof "DESCRIPTION=" - 1) == field ? 2 : 0;
}

// From the field at start: fields of hexadecimal digits (and separators)
// whose digits, read together, make 12: an address that blanks split.
// Their digits go to digits; returns where the last ends, or null.
const char* spaced_address(const char* start, AddressDigits& digits) {
    unsigned count = 0;
    unsigned fields = 0;
    for (const char* p = start; count < ADDRESS_DIGITS; ++fields) {
        unsigned length;
        const char* field = namesfile_first_field(p, &length);
        const unsigned n = hex_digits(field, length);
        if (!n || count + n > ADDRESS_DIGITS) return nullptr;
        for (unsigned i = 0; i < length; ++i)
            if (is_hex(field[i])) digits[count++] = field[i];
        p = field + length;
        if (count == ADDRESS_DIGITS) {
            digits[count] = 0;
            return fields ? p : nullptr;  // one field of 12 digits is an address in some notation, or none
        }
    }
    return nullptr;
}
}  // namespace

const char* nncheck_past_name(const NncheckEntry& e) {
    const char* p = e.name + e.name_length;
    while (e.nul_in_name && p < e.end && (!*p || !text_is_space(*p))) ++p;
    return p;
}

void nncheck_entry(const char* piece, unsigned n, NncheckEntry& e) {
    e = NncheckEntry{};
    e.end = piece + n;
    e.name = namesfile_first_field(piece, &e.name_length);
    e.nul_in_name = e.name_length && e.name + e.name_length < e.end && !e.name[e.name_length];
    const char* second = nullptr;
    unsigned second_length = 0;
    for (const char* p = nncheck_past_name(e);;) {
        unsigned length;
        const char* field = namesfile_first_field(p, &length);
        if (!length || *field == '#') break;
        const unsigned setting = setting_at(field, length);
        if (setting == 2) break;
        p = field + length;
        if (setting) continue;
        if (!second) second = field, second_length = length;
        e.is_address = namesfile_address_digits(field, length, e.digits);
        if (e.is_address || is_try_at_address(field, length)) {
            e.address = field;
            e.address_length = length;
            e.inner_words = field != second;
            return;
        }
    }
    if (e.name_length && namesfile_address_digits(e.name, e.name_length, e.digits)) {
        e.address = e.name;
        e.address_length = e.name_length;
        e.is_address = e.nameless = true;
        return;
    }
    e.address = second;
    e.address_length = second_length;
    if (second) {
        if (const char* spaced_end = spaced_address(second, e.digits)) {
            e.spaced = true;
            e.address_length = unsigned(spaced_end - second);
        }
    }
}

bool nncheck_next_address(const NncheckEntry& e, NncheckAddressField& field) {
    if (!e.address_length) return false;
    for (const char* p = field.text ? field.text + field.length : e.address + e.address_length;;) {
        unsigned length;
        const char* text = namesfile_first_field(p, &length);
        if (!length || *text == '#') return false;
        const unsigned setting = setting_at(text, length);
        if (setting == 2) return false;
        if (setting) {
            p = text + length;
            continue;
        }
        field.text = text;
        field.length = length;
        field.valid = namesfile_address_digits(text, length, field.digits);
        if (field.valid || is_try_at_address(text, length)) return true;
        p = text + length;
    }
}

bool nncheck_is_withdrawn(const char* text, unsigned n) {
    while (n && (text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
    for (unsigned i = 0; i < n; ++i)
        if (text[i] != ' ') return false;
    return n >= NAMESFILE_WITHDRAWN_BLANKS;
}
