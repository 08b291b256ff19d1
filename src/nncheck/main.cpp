// main.cpp: nncheck's entry: the command line, the database path and the numbering prefix, then the check or the query.
#include "nncheck/nncheck.h"
#include "platform/platform.h"
#include "runtime/exit.h"
#include "runtime/stream.h"
#include "runtime/text.h"
#include "state/state.h"

namespace {
enum : unsigned { PREFIX_SIZE = 16 };  // as the boot takes CHNPREFIX: 15 characters

DatabasePath path;
// Static storage, so it starts as an empty string. With CHNPREFIX unset it stays that way, and the
// steps in program_main that read it need no null test.
char prefix[PREFIX_SIZE];
HardwareAddress address;
AddressFault reason;

void print_usage(Stream* s, const char* program) {
    stream_printf(s,
                 "usage: %s [Path to NetNames Database] [/A:address] [/V] [/F:file]\n"
                 "       %s file.csv /C[:columns] /F:file\n"
                 "Checks the names database for what the lookup and the numbering would get\n"
                 "wrong, reading it only: mistakes one a line, notes, a summary. The file is\n"
                 "%%WINDIR%%\\NetNames.db unless a path is given.\n"
                 "/A:address  what the PC with this address gets, and the findings on it.\n"
                 "/V          each note on a line of its own.\n"
                 "/F:file     also writes a copy with the addresses bare and upper case,\n"
                 "            without a byte order mark or the blanks of unguarded entries.\n"
                 "/C          reads a CSV export (a header line, fields between , or ;) and\n"
                 "            writes a database of its rows to the /F: file, if none is\n"
                 "            wrong; /C:n,a[,w[,d]] the columns of name, address, workgroup\n"
                 "            and description, else those the header names.\n"
                 "Exit status: 0 no mistake (/A: the PC named as meant), 1 mistakes, 255 error.\n"
                 "Limits: 1023 different addresses, 1023 different names, 65535 lines.\n",
                 program, program);
}

// Callers rely on this not returning: after the WINDIR test in program_main, the code below would
// otherwise format a null pointer.
[[noreturn]] void usage_error(const char* program) {
    print_usage(stream_err, program);
    program_exit(255);
}

// A value that names a file or a prefix is refused whole, never cut.
[[noreturn]] void too_long(const char* what, unsigned limit, const char* program) {
    // The limit is counted without the terminator, so callers pass the buffer size less one: 15
    // for the 16 bytes of prefix.
    stream_printf(stream_err, "%s is too long (at most %u characters).\n", what, limit);
    usage_error(program);
}

// The switch's value, refused with the reason when it is no address in a
// notation the boot takes: the boot's own rule.
void take_address(const char* text) {
    if (!text[0]) {
        stream_print(stream_err, "The address is empty.\n");
        program_exit(255);
    }
    // A true result means a fault, and reason then holds the words that end the message.
    if (namesfile_address_fault(text, text_length(text), reason)) {
        stream_printf(stream_err, "The address %s %s.\n", text, reason);
        program_exit(255);
    }
    text_copy(address, text);  // an address in a notation always fits
}

// The switch's value: a file to write the copy to, which must not be there
// yet (the database itself among them).
void take_copy_path(const char* text, const char* program) {
    if (!text[0]) {
        stream_print(stream_err, "The file for the copy is empty.\n");
        program_exit(255);
    }
    // The argument lasts the whole run: it is taken as it stands.
    if (text_length(text) >= DATABASE_PATH_SIZE) too_long("The file for the copy", DATABASE_PATH_SIZE - 1, program);
    if (os_get_attributes(text) >= 0) {
        stream_printf(stream_err, "%s exists: /F: writes a new file only.\n", text);
        program_exit(255);
    }
}

bool is_switch(const char* arg, char letter) { return arg[0] == '/' && text_upper(arg[1]) == letter; }

// /C or /C:name,address[,workgroup[,description]]: the columns, from 1, of
// a CSV export's rows (none given: the header names them).
bool take_columns(const char* text, NncheckColumns& columns) {
    columns = NncheckColumns{};
    if (!*text) return true;
    if (*text++ != ':') return false;
    for (unsigned column = 0; column < NNCHECK_COLUMNS; ++column) {
        unsigned n = 0;
        for (; *text >= '0' && *text <= '9'; ++text) n = n * 10 + unsigned(*text - '0');
        if (!n || n > 32) return false;
        columns.at[column] = uint8_t(n);
        if (!*text) return column >= NNCHECK_ADDRESS;
        if (*text++ != ',') return false;
    }
    return false;
}

// What the command line asks for.
struct Command {
    bool query = false;     // /A:address
    bool have_path = false;
    bool csv = false;       // /C: the path is a spreadsheet export
    NncheckOptions options = {false, nullptr, nullptr};
    NncheckColumns columns;
};

// Reads the switches and the path; a mistake ends the run with its sentence.
void read_command_line(int argc, char** argv, Command& c) {
    const char* program = argv[0];
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (text_equal(arg, "/?")) {
            print_usage(stream_out, program);
            program_exit(0);
        }
        if (is_switch(arg, 'V') && !arg[2]) {
            c.options.verbose = true;
        } else if (is_switch(arg, 'C') && !c.csv) {
            if (!take_columns(arg + 2, c.columns)) {
                stream_printf(stream_err, "%s gives no columns: /C:name,address[,workgroup[,description]], each "
                                          "from 1 to 32.\n", arg);
                program_exit(255);
            }
            c.csv = true;
        } else if (is_switch(arg, 'F') && arg[2] == ':') {
            if (c.options.copy_to) {
                stream_print(stream_err, "Only one /F:file can be given.\n");
                program_exit(255);
            }
            take_copy_path(arg + 3, program);
            c.options.copy_to = arg + 3;
        } else if (is_switch(arg, 'A') && arg[2] == ':') {
            if (c.query) {
                stream_print(stream_err, "Only one /A:address can be given.\n");
                program_exit(255);
            }
            take_address(arg + 3);
            c.query = true;
        } else if (arg[0] == '/') {
            stream_printf(stream_err, "The switch %s is not known (%s /? shows the usage).\n", arg, program);
            program_exit(255);
        } else if (c.have_path) {
            usage_error(program);
        } else {
            if (!text_copy(path, arg)) too_long("Path to NetNames Database", DATABASE_PATH_SIZE - 1, program);
            c.have_path = true;
        }
    }
}

// The database's path (WINDIR's NetNames.db without one) and the prefix
// the boot would number with.
void settle_path_and_prefix(const Command& c, const char* program) {
    if (!c.have_path) {
        const char* windows = os_getenv("WINDIR");
        if (!windows || !windows[0]) {
            stream_print(stream_err, "Environment variable WINDIR not set.\n");
            usage_error(program);
        }
        if (!text_format(path, "%s\\NetNames.db", windows)) too_long("WINDIR", DATABASE_PATH_SIZE - 13, program);
    }
    const char* chnprefix = os_getenv("CHNPREFIX");
    if (chnprefix && !text_copy(prefix, chnprefix)) too_long("CHNPREFIX", PREFIX_SIZE - 1, program);
    text_upcase(prefix, text_length(prefix));
    // The boot refuses such a prefix before it numbers any PC.
    if (prefix[0] == '#') {
        stream_printf(stream_err, "CHNPREFIX=%s: %s.\n", prefix, namesfile_name_fault(prefix));
        program_exit(255);
    }
}

// Switches that cannot go together.
void refuse_mixed_switches(const Command& c) {
    if (c.query && c.options.copy_to) {
        stream_print(stream_err, "/F:file copies the whole database: it cannot go with /A:address.\n");
        program_exit(255);
    }
    if (c.csv && (c.query || !c.options.copy_to)) {
        stream_print(stream_err, "/C reads a CSV export: it needs /F:file, for the names database it writes.\n");
        program_exit(255);
    }
}
}  // namespace

int program_main(int argc, char** argv) {
    Command c;
    read_command_line(argc, argv, c);
    settle_path_and_prefix(c, argv[0]);
    refuse_mixed_switches(c);
    if (!nncheck_tables_take()) {
        stream_printf(stream_err, "Not enough memory for nncheck's tables (%u KB).\n", unsigned(NNCHECK_TABLES_KB));
        program_exit(255);
    }
    if (c.query) program_exit(nncheck_query(path, address, prefix));
    const char* checked = path;
    if (c.csv) {
        // The rows written as a database, then checked as one: each finding names its row.
        nncheck_from_csv(path, c.options.copy_to, c.columns);
        checked = c.options.copy_to;
        c.options.copy_to = nullptr;
        c.options.shown_as = path;
    }
    const int status = nncheck_database(checked, prefix, c.options);
    if (c.csv && status) nncheck_csv_refused(checked, status);
    if (c.csv) nncheck_printf("%s written from %s\n", checked, path);
    program_exit(status);
}
