// add.cpp: the update process: adding a PC that the names database does not list, numbered or named by the operator.
#include "console/console.h"
#include "namesdb/append.h"
#include "namesdb/namesdb.h"
#include "namesfile/namesfile.h"
#include "platform/platform.h"
#include "relogin/relogin.h"
#include "runtime/exit.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
enum : unsigned {
    SERVER_SIZE = 32,  // 31 characters each
    SHARE_SIZE = 32,
    DRIVE_SIZE = 4,    // a drive letter and colon, with room to spare
    PREFIX_SIZE = 16,  // so a numbered name (at most 18 characters) fits computer_name
    WAIT_LINE_SIZE = 128,
    // Looks, a settling wait apart, for an entry further down that has this
    // PC's name to yield, before this PC yields itself.
    ENTRY_WAITS = 4,
};
static_assert(unsigned(WAIT_LINE_SIZE) <= unsigned(LINE_BUFFER_SIZE), "the line buffer holds it");

char server[SERVER_SIZE];
char share[SHARE_SIZE];
char drive[DRIVE_SIZE];
char prefix[PREFIX_SIZE];
// The add's work texts: no command runs while they are in use (after a
// failed open the logoff runs, then the halt), so they are transient.
OS_TRANSIENT UsedNumbers used_numbers;

// The file and the log hold the address bare, whatever notation it was
// given in (global: the entry writer's frame is on the deepest call path).
OS_TRANSIENT AddressDigits bare;
// The work texts of a check for a name an entry has already.
OS_TRANSIENT EntryKey name_key;
OS_TRANSIENT ComputerName other_name;

// The first entry of the file that has the name, its piece left in the
// line buffer; a file that cannot be opened is one that could not be read.
LookupResult look_up_name(const char* path, const char* name) {
    namesfile_name_key(name, name_key);  // a name fit for NetBIOS always fits
    Stream* db = stream_open_read(path);
    const LookupResult found = db ? namesfile_lookup(db, name_key, other_name) : LookupResult{LOOKUP_READ_FAILED, 0, -1};
    stream_close(db);
    return found;
}

// The number the numbering gives this PC, 0 for a typed name.
unsigned name_number;

// name := prefix and the lowest number that used_numbers leaves free, which
// goes into name_number.
OS_TRANSIENT_CODE void lowest_free_name(const char* name_prefix, ComputerName& name) {
    name_number = namesfile_lowest_free_number(used_numbers);
    namesfile_numbered_name(name, name_prefix, name_number);  // 15 + 3 characters fit
}

// Whether name_number can be given: a number below 512, or 512 when no
// line uses it yet.
bool number_left() { return name_number < NUMBER_LAST || !namesfile_number_used(used_numbers, NUMBER_LAST); }

// The numbering's name as the file is now, into name.
enum FreeName { NAME_FREE, NAME_UNREADABLE, NAME_NONE_FREE, NAME_FAULTY };
OS_TRANSIENT_CODE FreeName next_free_name(const char* path, ComputerName& name) {
    Stream* db = stream_open_read(path);
    const bool read = db && namesfile_scan_numbers(db, prefix, used_numbers);
    stream_close(db);
    if (!read) return NAME_UNREADABLE;
    lowest_free_name(prefix, name);
    if (!number_left()) return NAME_NONE_FREE;
    return namesfile_name_fault(name) ? NAME_FAULTY : NAME_FREE;
}

// Where another entry than this PC's own line, [start, end), has the name:
// above it, or else below it, or nowhere. A file that cannot be read
// leaves the entry as it is.
enum Holder { NO_OTHER, ABOVE, BELOW };
Holder other_holder(const char* path, const char* name, int32_t start, int32_t end) {
    const LookupResult first = look_up_name(path, name);
    if (first.status == LOOKUP_FOUND && first.start < start) return ABOVE;
    Stream* db = stream_open_read(path);
    const bool below = db && namesfile_lookup(db, name_key, other_name, end).status == LOOKUP_FOUND;
    stream_close(db);
    return below ? BELOW : NO_OTHER;
}

// The entry of n bytes at at takes the name in other_name instead, and is
// read back once it has settled.
Added rename_entry(int handle, int32_t at, unsigned n, ComputerName& name,
                                             const char* address) {
    stderr_printf("Another PC took %s at the same moment: this PC takes %s.\n", name, other_name);
    text_copy(name, other_name);
    form_entry(entry_line[0] == '\r', name, address, ENTRY_WIDTH);
    if (!write_at(handle, at, n)) return WRITE_FAILED;
    os_sleep_ticks(settle);
    return read_back(handle, at, int(n)) == NOT_OURS ? COVERED : ADDED;
}

// The entry, written unguarded. PCs that took one name at the same moment
// all have their entries in the file, and each looks for the others once
// its own stands. The rule holds whichever PC wrote last, as that one sees
// the other's entry: one with an entry of that name above it yields; one
// with an entry of that name only below it waits for that one to yield,
// and yields itself when it does not (that one looked before this one's
// write came). Yielding is the next free number, written in the entry's
// place and looked at again; a typed name, or a PC that finds no free
// number left, withdraws its entry: blanks it.
__attribute__((noinline)) Added write_entry_unguarded(int handle, const char* path, bool line_break, ComputerName& name, const char* address) {
    const unsigned n = form_entry(line_break, name, address, ENTRY_WIDTH);
    int32_t at;
    const Added added = write_line_unguarded(handle, n, &at);
    if (added != ADDED || at < 0) return added;
    // The entry's own line starts behind the line break written before it.
    const bool break_first = entry_line[0] == '\r';
    const int32_t start = at + (break_first ? 2 : 0);
    unsigned renumbered = 0, waited = 0;
    for (;;) {
        const Holder other = other_holder(path, name, start, at + int32_t(n));
        if (other == NO_OTHER) return ADDED;
        if (other == BELOW && waited++ < ENTRY_WAITS) {
            os_sleep_ticks(settle);
            continue;
        }
        const FreeName next = prefix[0] && renumbered++ < ENTRY_TRIES ? next_free_name(path, other_name) : NAME_FAULTY;
        if (next != NAME_FREE) {
            blank_at(handle, at, n);
            return next == NAME_NONE_FREE ? NO_FREE_NUMBER : NAME_TAKEN;
        }
        const Added renamed = rename_entry(handle, at, n, name, address);
        if (renamed != ADDED) return renamed;
        waited = 0;
    }
}

// What the scan before the guard learned of the file: the numbers in use
// (used_numbers), where its data ends and its last line starts, and a
// check of its last block, as it was then; the append's end of the data.
OS_TRANSIENT NamesfileDataEnd scanned;

// scanned := where the data ends, found through the handle. Out of line,
// so the result's room is not added to the entry writer's frame on the
// deepest call path.
OS_TRANSIENT_STAGE void find_data_end(int handle) { scanned = namesfile_data_end(handle); }

// The numbering has no number left to give: nothing is added.
[[noreturn]] OS_TRANSIENT_CODE void refuse_no_free_number(const char* path) {
    namesdb_guard_drop();
    fail_and_exit("The prefix %s has no free number left in %s, so nothing was added: set CHNPREFIX to another "
                  "prefix, then restart this PC.\n",
                  prefix, path);
}

// Whether an entry of the database has the name already, which would give
// two PCs one NetBIOS name; the operator is told which line has it, and the
// address it gives the name to, as written there.
bool name_taken(const char* name, const char* path) {
    const LookupResult found = look_up_name(path, name);
    if (found.status == LOOKUP_READ_FAILED) {
        namesdb_guard_drop();
        fail_and_logoff(FORMAT_VERBATIM "Couldn't open %s (read mode)\n", path);
    }
    if (found.status != LOOKUP_FOUND) return false;
    // The piece that has the name is in the line buffer: its second field,
    // ended where it ends.
    unsigned length;
    const char* after_name = namesfile_first_field(line_buffer, &length) + length;
    char* address = line_buffer + (namesfile_first_field(after_name, &length) - line_buffer);
    address[length] = 0;
    stderr_printf("The name %s is taken: line %u of %s gives it to %s.\n", name, found.line, path, address);
    return true;
}

// SERVER, SHARE and DRIVE go into the connection command line, where the
// interpreter would take <, > or | as a redirection or a pipe: a share
// named "NAMES>H:\NETNAMES.DB" would empty the names database.
void refuse_in_command_line(const char* variable, const char* value) {
    if (!text_has_redirection(value, text_length(value))) return;
    fail_and_exit("Environment variable %s holds <, > or |: it cannot go into a command line.\n", variable);
}
// Returns once the database has been opened for appending (through the
// re-login when the first try fails) and closed again; nothing is written.
void ensure_database_writable(const char* path, const char* server_name, const char* share_name,
                              const char* drive_name) {
    Stream* db = stream_open_append(path);
    if (!db) db = relogin_and_reconnect(path, server_name, share_name, drive_name);
    stream_close(db);
}

// Ends the run for a data end no entry can go behind: one that could not
// be read, a Ctrl-Z before other data, or (unguarded) trailing Ctrl-Z
// characters.
[[noreturn]] void refuse_data_end(const NamesfileDataEnd& end, const char* path) {
    namesdb_guard_drop();
    if (end.read_failed) {
        fail_and_logoff(FORMAT_VERBATIM "Couldn't open %s (read mode)\n", path);
    }
    if (end.hidden_data) {
        fail_and_exit("%s holds a Ctrl-Z before other data: nothing behind it is ever read, so no entry was "
                      "added.\nRemove that character from the file, then restart this PC.\n",
                      path);
    }
    // Unguarded, trailing Ctrl-Z characters cannot be blanked or cut: that
    // would be a write where the end was, long ago, and an entry another PC
    // wrote behind them would never be read.
    fail_and_exit("%s ends in a Ctrl-Z, which this PC cannot remove without a lock on the file: no entry was "
                  "added.\nRemove that character from the file, then restart this PC.\n",
                  path);
}

// The advice for the server side and the demand to reboot, then the wait
// for Enter.
void tell_added(const char* name, const char* path, const char* server_name) {
    stderr_printf(FORMAT_VERBATIM "\n%s successfully added to %s.\n"
                  "Please be sure that %s user exists on %s\n"
                  "Please be sure that %s has a home directory in %s with the correct permissions (Full Control)\n"
                  "You MUST reboot this computer now.\n",
                  name, path, name, server_name, name, server_name);
    stream_read_line(stream_in, line_buffer, WAIT_LINE_SIZE);
}

// Appends the PC's entry as a line of its own at the end of the data, tells
// the operator, lets the guard go and waits for Enter. With end_known,
// scanned holds where the data ends as found under the guard by the
// numbering scan; otherwise it is found here. An entry that could not be added ends
// the run with why.
void append_database_entry(const HardwareAddress& address, ComputerName& name, const char* path,
                           const char* server_name, bool guarded, bool end_known = false) {
    Stream* db = stream_open_append(path);
    if (!db) {
        namesdb_guard_drop();
        fail_and_logoff(FORMAT_VERBATIM "Couldn't open %s (append mode)\n", path);
    }
    // The end is found under the guard, where no other PC can move it;
    // without the guard it only tells whether the data ends in a line break.
    if (!end_known) find_data_end(stream_handle(db));
    const NamesfileDataEnd& end = scanned;
    if (end.read_failed || end.hidden_data || (!guarded && end.at < end.size)) {
        stream_close(db);
        refuse_data_end(end, path);
    }
    namesfile_address_digits(address, text_length(address), bare);  // the boot takes no other address
    settle_by(bare);
    const Added added = !guarded ? write_entry_unguarded(stream_handle(db), path, end.needs_break, name, bare)
                        : write_line_guarded(stream_handle(db), end, form_entry(end.needs_break, name, bare, 0))
                            ? ADDED
                            : WRITE_FAILED;
    // Told once the write is over, as unguarded the PC may have yielded its
    // first name to another PC's: the name it took (or tried to).
    if (added != NO_FREE_NUMBER)
        stream_printf(stream_out, FORMAT_VERBATIM "Adding %s name for %s hardware address to %s...\n", name, address, path);
    // The file is closed, the log written and the guard let go before the
    // operator is spoken to: another PC may be waiting.
    stream_close_files();
    if (added == ADDED) append_log(path, name, bare, guarded, prefix[0]);
    namesdb_guard_drop();
    if (added == WRITE_FAILED) {
        fail_and_exit(FORMAT_VERBATIM "Error while writing to %s\n", path);
    }
    if (added == COVERED) {
        fail_and_exit("Other PCs adding themselves to %s covered this PC's entry again and again: nothing was "
                      "added.\nRestart this PC to try again.\n",
                      path);
    }
    if (added == NAME_TAKEN) {
        fail_and_exit("Another PC took the name %s at the same moment: nothing was added to %s.\n", name, path);
    }
    if (added == NO_FREE_NUMBER) refuse_no_free_number(path);
    tell_added(name, path, server_name);
}

// A numbered name that Windows cannot take whole would be cut to 15
// characters there, and two numbered PCs could end up with one name.
[[noreturn]] void refuse_numbered_name(const char* name, const char* fault, const char* path) {
    fail_and_exit("The numbered name %s cannot be used: %s. Nothing was added to %s.\n", name, fault, path);
}

OS_TRANSIENT uint32_t last_block_check;

// A check of the file's last block before size (up to 512 bytes), read
// through the handle; 0 when it cannot be read. line_buffer is free: the
// scan is over.
uint32_t block_check(int handle, int32_t size) {
    const int32_t from = size > int32_t(STREAM_BLOCK) ? size - int32_t(STREAM_BLOCK) : 0;
    const int n = int(size - from);
    if (os_seek(handle, from, OS_SEEK_SET) != from || os_read(handle, line_buffer, unsigned(n)) != n) return 0;
    uint32_t check = 2166136261u;
    for (int i = 0; i < n; ++i) check = (check ^ (unsigned char)line_buffer[i]) * 16777619u;
    return check | 1;
}

// Scans the file for the numbers in use, whole (from 0, used cleared) or
// from where a line starts (what was appended since), and takes the check
// of its last block. A read that failed half-way would make a used number
// look free: the run ends.
void scan_numbers(const char* path, const char* name_prefix, int32_t from) {
    Stream* db = stream_open_read(path);
    const bool read = db && (from ? namesfile_scan_numbers_from(db, name_prefix, used_numbers, &scanned, from)
                                  : namesfile_scan_numbers(db, name_prefix, used_numbers, &scanned));
    if (read && !scanned.hidden_data) last_block_check = block_check(stream_handle(db), scanned.size);
    stream_close(db);
    if (!read) {
        namesdb_guard_drop();
        fail_and_logoff(FORMAT_VERBATIM "Couldn't open %s (read mode)\n", path);
    }
}

// Names the PC prefix+number and appends its entry; returns after the
// operator's Enter. The file is scanned whole before the guard is taken;
// under the guard only what other PCs appended since is read, from where
// the data's last line started, unless the file changed before its old
// end (shorter, or its last block not as it was): then it is scanned whole
// again. So the guard is held for a short read and the append, and no
// other PC can take the same number in between.
void assign_numbered_name(char* name_prefix, const HardwareAddress& address, ComputerName& name, const char* path,
                          const char* server_name) {
    upcase_in_place(name_prefix);
    stream_printf(stream_out, "Computer names prefix=%s\n", name_prefix);
    scan_numbers(path, name_prefix, 0);
    // Unguarded too, what was appended meanwhile counts: the fewer PCs
    // meet on one number, the fewer yield.
    const bool guarded = namesdb_guard_take(path);
    if (!scanned.hidden_data) {
        const int32_t size = scanned.size;
        const uint32_t check = last_block_check;
        const int handle = os_open_read(path);
        const int32_t now = handle < 0 ? -1 : os_seek(handle, 0, OS_SEEK_END);
        const bool same = now >= size && block_check(handle, size) == check;
        if (handle >= 0) os_close(handle);
        if (now != size || !same) scan_numbers(path, name_prefix, same ? scanned.last_line : 0);
    }
    lowest_free_name(name_prefix, name);
    if (!number_left()) refuse_no_free_number(path);
    if (const char* fault = namesfile_name_fault(name)) {
        namesdb_guard_drop();
        refuse_numbered_name(name, fault, path);
    }
    append_database_entry(address, name, path, server_name, guarded, guarded);
}

// Asks the operator for a name and a Y/N confirmation and appends the entry
// under the guard; returns after the operator's Enter.
void ask_computer_name(const HardwareAddress& address, ComputerName& name, const char* path, const char* server_name) {
    bool guarded = false;
    for (;;) {
        stderr_printf("\nEnter the name for this computer (Hardware Address: %s):\n", address);
        const LineResult got = stream_read_line(stream_in, name);
        if (got == LINE_BREAK) cancel_run(path);
        if (got == LINE_END) {
            fail_and_exit("Input ended before a name was typed: nothing was added to %s.\n", path);
        }
        const char* fault = got == LINE_TOO_LONG ? namesfile_name_too_long : namesfile_name_fault(name);
        if (fault) {
            stderr_printf("%s.\n", fault);
            continue;
        }
        if (name_taken(name, path)) continue;
        stderr_printf(FORMAT_VERBATIM "Confirm that Hardware address %s is assigned the name %s (Y/N):", address, name);
        if (read_confirmation(path) != 'Y') continue;
        // Another PC may have taken the name while the operator confirmed.
        guarded = namesdb_guard_take(path);
        if (!name_taken(name, path)) break;
        namesdb_guard_drop();
    }
    append_database_entry(address, name, path, server_name, guarded);
}

}  // namespace

namespace {
// What adding a PC needs, read and checked before the database is touched.
void read_update_settings() {
    require_env("SERVER", server);
    require_env("SHARE", share);
    // Required here even when the path came from the command line; its value
    // is not used, so the line buffer, free once the lookup is done, holds it.
    require_env_raw("WINDIR", line_buffer, WINDIR_SIZE);
    require_env("DRIVE", drive);
    refuse_in_command_line("SERVER", server);
    refuse_in_command_line("SHARE", share);
    refuse_in_command_line("DRIVE", drive);
    // A name beginning with '#' would make its line a comment, never found:
    // the PC would be added again at every boot. Refused before the
    // operator is asked for anything.
    optional_env("CHNPREFIX", prefix);
    if (prefix[0] == '#') {
        fail_and_exit("CHNPREFIX=%s: %s.\n", prefix, namesfile_name_fault(prefix));
    }
}
}  // namespace

OS_TRANSIENT_STAGE void run_update_process(const HardwareAddress& address, ComputerName& name, const char* path) {
    stream_close_files();
    stderr_printf(FORMAT_VERBATIM "%c\nComputerName not found in %s\nLaunching automatic %s update process...\n", BELL, path, path);
    read_update_settings();
    ensure_database_writable(path, server, share, drive);
    if (prefix[0])
        assign_numbered_name(prefix, address, name, path, server);
    else
        ask_computer_name(address, name, path, server);
}

OS_TRANSIENT_STAGE void tell_update_process(const char* path) {
    stream_close_files();
    read_update_settings();
    if (!prefix[0]) {
        stream_print(stream_out, "not listed: the operator would be asked for a name\n");
        program_exit(1);
    }
    upcase_in_place(prefix);
    const FreeName next = next_free_name(path, other_name);
    if (next == NAME_UNREADABLE) {
        fail_and_exit("Error while reading %s\n", path);
    }
    if (next == NAME_NONE_FREE) refuse_no_free_number(path);
    if (next == NAME_FAULTY) refuse_numbered_name(other_name, namesfile_name_fault(other_name), path);
    stream_printf(stream_out, "not listed: it would be numbered %s\n", other_name);
    program_exit(1);
}
