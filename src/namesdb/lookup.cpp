// lookup.cpp: finding a PC's name in the names database, or handing an unlisted PC to the update process.
#include "console/console.h"
#include "namesdb/namesdb.h"
#include "namesfile/namesfile.h"
#include "runtime/exit.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
OS_TRANSIENT EntryKey wanted;

// A name longer than Windows keeps is applied all the same, as the file
// says, but the operator is told: Windows keeps only its first 15
// characters, and two PCs may end up with one name. (With CHNSTRICT=1 such
// a name never gets here: it is refused.) A dry run tells it with its
// answer, on standard output.
void warn_about_name(const ComputerName& name, bool dry_run) {
    if (namesfile_name_fault(name) != namesfile_name_too_long) return;
    char kept[16];
    text_copy_n(kept, name, 15);
    stream_printf(dry_run ? stream_out : stream_err, "Warning: %s: %s, Windows keeps %s.\n", name,
                  namesfile_name_too_long, kept);
}

// The rule a name is held to, from the database or from CHN: no character
// Windows refuses in a computer name, and with CHNSTRICT=1 no more than it
// keeps.
const char* name_rule_fault(const char* name) {
    const char* fault = namesfile_name_chars_fault(name);
    return fault || !namesfile_strict_names() ? fault : namesfile_name_fault(name);
}

// A name with a character Windows refuses in a computer name, a blank or a
// control character (a NUL byte among them), or with CHNSTRICT=1 one longer
// than Windows keeps, is not applied, nor a line that a NUL byte or a byte
// order mark begins: the line that gives it is told; and so is a workgroup
// or a description of the entry that breaks its rules (those it keeps go
// into group and remark). Returns that line when a dry run asks for it,
// else 0.
unsigned refuse_bad_entry(Stream* db, const LookupResult& found, const ComputerName& name, const char* path,
                          bool dry_run, Workgroup& group, Description& remark) {
    const bool nul = found.status == LOOKUP_NAME_HOLDS_NUL;
    const bool found_name = found.status == LOOKUP_FOUND;
    const char* what = "name ";
    const char* value = name;
    const char* fault = found_name ? name_rule_fault(name) : nullptr;
    if (found_name && !fault) {
        fault = namesfile_read_settings(db, found, group, remark, &what);
        value = "";
    }
    if (found_name && !fault && !dry_run) return 0;
    // A settings' read that failed has no "what".
    const unsigned line = what ? namesfile_entry_line(db, found) : 0;
    if (!line) {
        fail_and_exit("Error while reading %s\n", path);
    }
    if (found.status >= LOOKUP_LINE_STARTS_NUL) {
        fail_and_exit("Line %u of %s begins with %s, which hides the name of this PC: nothing is changed.\n", line,
                      path, found.status == LOOKUP_LINE_STARTS_NUL ? "a NUL byte" : "a byte order mark");
    }
    if (nul) {
        fail_and_exit("The name in line %u of %s holds a NUL byte after %s: %s. Nothing is changed.\n", line, path,
                      name, namesfile_name_control);
    }
    if (fault) {
        fail_and_exit("The %s%s in line %u of %s cannot be used: %s. Nothing is changed.\n", what, value, line, path,
                      fault);
    }
    return line;
}

// A file the lookup cannot read as text is refused at its open.
Stream* open_database(const char* path) {
    stream_close_files();
    Stream* db = stream_open_read(path);
    if (!db) {
        fail_and_exit("Couldn't open %s (read mode)\n", path);
    }
    const int utf16 = namesfile_is_utf16(stream_handle(db));
    if (utf16 < 0) {
        fail_and_exit("Error while reading %s\n", path);
    }
    if (utf16) {
        fail_and_exit("%s is saved as UTF-16 (Unicode): save it as plain text.\n", path);
    }
    return db;
}

// Whether the slot holds an address of another adapter than address's.
bool is_other(const HardwareAddress& other, const HardwareAddress& address) {
    return other[0] && !text_equal(other, address);
}

// What the dry run tells of a report that gave several addresses: the one
// that matched (none for an unlisted PC), and the others.
void tell_addresses(bool listed, const HardwareAddress& address, const OtherAddresses& others) {
    bool several = false;
    for (const HardwareAddress& other : others) several = several || is_other(other, address);
    if (!several) return;
    if (listed)
        stream_printf(stream_out, "Address %s matched; the report also gave", address);
    else
        stream_printf(stream_out, "No address matched; the report gave %s", address);
    for (const HardwareAddress& other : others)
        if (is_other(other, address)) stream_printf(stream_out, " %s", other);
    stream_print(stream_out, "\n");
}
// The address first, then another adapter's each, in the report's order
// (one walk each): the first one listed names the PC. Every address is one:
// the boot takes no other. The address that matched is the PC's from here on
// (the batch file's HWA), and the deciding one takes its place among the
// others; an unlisted PC keeps the deciding one.
OS_TRANSIENT_CODE LookupResult look_up_each_adapter(Stream* db, HardwareAddress& address, OtherAddresses& others,
                                                    ComputerName& name) {
    HardwareAddress* trying = &address;
    LookupResult found;
    for (unsigned next = 0;;) {
        namesfile_address_key(*trying, wanted);
        found = namesfile_lookup(db, wanted, name);
        while (next < OTHER_ADDRESSES && !is_other(others[next], address)) ++next;
        if (found.status != LOOKUP_NOT_LISTED || next == OTHER_ADDRESSES) break;
        trying = &others[next++];
    }
    for (unsigned i = 0; found.status != LOOKUP_NOT_LISTED && i < HARDWARE_ADDRESS_SIZE; ++i) {
        const char c = address[i];
        address[i] = (*trying)[i];
        (*trying)[i] = c;
    }
    return found;
}
}  // namespace

OS_TRANSIENT_STAGE unsigned find_computer_name(const char* path, ComputerName& name, HardwareAddress& address, OtherAddresses& others,
                            Workgroup& group, Description& remark, bool dry_run,
                            const char* no_address_advice) {
    optional_env("CHN", name);
    // A dry run that CHN decides tells what the database says all the same.
    const bool by_chn = name[0];
    if (by_chn) {
        // A name from CHN is held to the rule a name from the database is.
        if (const char* fault = name_rule_fault(name)) {
            fail_and_exit("CHN=%s cannot be used: %s. Nothing is changed.\n", name, fault);
        }
        if (!dry_run || !address[0]) return 0;
    }
    // An empty address occurs in every line: it would take another PC's name.
    if (!address[0]) {
        fail_and_exit("No hardware address was found for this PC: %s.\n",
                      no_address_advice ? no_address_advice : "set HWA to its hardware address");
    }
    Stream* db = open_database(path);
    stream_printf(stream_out, "Reading %s to find Computer Name\n", path);
    const LookupResult found = look_up_each_adapter(db, address, others, name);
    if (dry_run) tell_addresses(found.status != LOOKUP_NOT_LISTED, address, others);
    if (found.status == LOOKUP_NAME_TOO_LONG) {
        fail_and_exit("The computer name for %s in %s is longer than %u characters.\n", address, path,
                      COMPUTER_NAME_SIZE - 1);
    }
    // A database not read to its end must not send a listed PC to be added again.
    if (found.status == LOOKUP_READ_FAILED) {
        fail_and_exit("Error while reading %s\n", path);
    }
    if (by_chn) {
        if (found.status == LOOKUP_FOUND)
            stream_printf(stream_out, "ComputerName is %s\n", name);
        else
            stream_print(stream_out, "The database gives this PC no name.\n");
        optional_env("CHN", name);
        return 0;
    }
    if (found.status == LOOKUP_NOT_LISTED) {
        if (dry_run) tell_update_process(path);
        run_update_process(address, name, path);  // which closes the files first
        // Added, and the operator has pressed Enter: without a word the
        // halted PC would look frozen.
        stderr_printf("Halted: restart this PC (Ctrl+Alt+Del) to take its new name.\n");
        program_halt();
    }
    const unsigned line = refuse_bad_entry(db, found, name, path, dry_run, group, remark);
    stream_printf(stream_out, "ComputerName is %s\n", name);
    warn_about_name(name, dry_run);
    return line;
}
