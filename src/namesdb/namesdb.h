// namesdb.h: the names database: looking a PC up, and adding one it does not list.
//
// The file is DOS text, one PC a line. A line whose first character other
// than white space is '#' is a comment; any other non-blank line is an entry
// whose first field is the computer name and which stands for the PC whose
// hardware address occurs anywhere in it. Lines are upper-cased (a..z)
// before they are searched; the first line holding the address wins.
#pragma once

#include "main/buffers.h"

enum : unsigned { LOOKUP_PIECE_SIZE = 2048 };  // one lookup read: 2047 characters and the terminator

// Fills name from CHN or from the first database line that holds the
// address. For an unlisted PC it runs the update process and never returns.
void find_computer_name(const char* path, ComputerName& name, const char* address);

// Adds an unlisted PC to the database: numbered from CHNPREFIX, or named by
// the operator. Returns only after an automatic numbering.
void run_update_process(const char* address, ComputerName& name, const char* path);

// Of one upper-cased piece of a database line: whether the lookup passes it
// over as a comment.
bool namesdb_is_comment(const char* piece);
// The first field of a piece: its start, and its length in *length.
const char* namesdb_first_field(const char* piece, unsigned* length);

// The lookup's reading: the first piece that is not a comment and holds
// wanted (upper-cased, as every piece is) gives its first field to name.
// A read that fails before a match leaves the PC neither found nor known
// to be unlisted.
struct Stream;
enum LookupResult { LOOKUP_FOUND, LOOKUP_NOT_LISTED, LOOKUP_NAME_TOO_LONG, LOOKUP_READ_FAILED };
LookupResult namesdb_lookup(Stream* db, const char* wanted, ComputerName& name);
