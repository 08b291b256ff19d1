// nncheck.h: the names database checker: what the lookup and the numbering would get wrong in a database.
#pragma once

#include <stdint.h>

// Limits of the checker's fixed tables; a database past them is refused
// with a message rather than checked in part.
enum : unsigned {
    NNCHECK_TABLE_SLOTS = 1024,   // different addresses, and different names, each
    NNCHECK_LINE_LIMIT = 65535,   // line numbers are kept in 16 bits
    NNCHECK_NAME_KEY_SIZE = 16,   // a NetBIOS name (15 characters) and its terminator
    NNCHECK_ADDRESS_LENGTH = 12,  // hexadecimal digits of a hardware address
};
constexpr uint16_t NNCHECK_NONE = 0xFFFF;  // no slot

// What is kept of one hardware address (12 hexadecimal digits, upper case).
struct NncheckAddress {
    uint8_t bytes[6];
    uint16_t own_line;    // first entry whose own address it is
    uint16_t found_line;  // first line the lookup would find it in; 0 while unknown
    uint16_t found_name;  // that line's name (a name slot), or NNCHECK_NONE
};
// What is kept of one computer name (at most 15 characters, upper case).
struct NncheckName {
    char text[NNCHECK_NAME_KEY_SIZE];
    uint16_t line;     // first entry that has it
    uint16_t address;  // that entry's address (an address slot), or NNCHECK_NONE
};

// Whether the 12 characters at text are hexadecimal digits (0-9, A-F).
bool nncheck_is_address(const char* text);

// The tables start empty. Each find returns a slot or NNCHECK_NONE; each add
// returns the slot of the new or existing record, NNCHECK_NONE when the
// table is full. An address is given as its 12 upper-case digits.
void nncheck_tables_clear();
uint16_t nncheck_find_address(const char* digits);
uint16_t nncheck_add_address(const char* digits, uint16_t line);
uint16_t nncheck_find_name(const char* name, unsigned length);
uint16_t nncheck_add_name(const char* name, unsigned length, uint16_t line, uint16_t address);
NncheckAddress& nncheck_address(uint16_t slot);
NncheckName& nncheck_name(uint16_t slot);

// Checks the database at path, reading it only, and prints one line per
// finding and a summary on standard output. prefix (upper case, may be
// empty) is the numbering prefix to judge comments for. Returns the exit
// status: 0 nothing found, 1 findings, 255 an error (told on standard error).
int nncheck_database(const char* path, const char* prefix);
