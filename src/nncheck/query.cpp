// query.cpp: what one PC would get at its next boot: the lookup and the automatic numbering, run as the boot runs them.
#include "nncheck/nncheck.h"
#include "platform/platform.h"
#include "runtime/exit.h"
#include "runtime/stream.h"
#include "runtime/text.h"

UsedNumbers nncheck_numbers;

void nncheck_unreadable(const char* path) {
    stream_printf(stream_err, "Error while reading %s\n", path);
    program_exit(255);
}

void nncheck_refuse_device(int handle, const char* path) {
    if (!os_is_device(handle)) return;
    stream_printf(stream_err, "%s is a device, not a file.\n", path);
    program_exit(255);
}

// The three bytes that UTF-8 editors write at a file's start.
bool nncheck_skip_byte_order_mark(int handle) {
    unsigned char mark[3];
    if (os_read(handle, mark, 3) == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) return true;
    os_seek(handle, 0, OS_SEEK_SET);
    return false;
}

bool nncheck_tell_utf16(int handle, const char* path) {
    // A read that fails here fails again for the reading that follows.
    if (namesfile_is_utf16(handle) <= 0) return false;
    nncheck_printf("%s is saved as UTF-16 (Unicode): save it as plain text.\n", path);
    return true;
}

Stream* nncheck_open(const char* path) {
    Stream* db = stream_open_read(path);
    if (!db) {
        stream_printf(stream_err, "Couldn't open %s (read mode)\n", path);
        program_exit(255);
    }
    nncheck_refuse_device(stream_handle(db), path);
    if (nncheck_tell_utf16(stream_handle(db), path)) program_exit(1);
    // The mark is no part of the first line, as the boot reads the file.
    if (nncheck_skip_byte_order_mark(stream_handle(db))) stream_seek(db, 3);
    return db;
}

const char* nncheck_windows_keeps(const char* name) {
    static char kept[NNCHECK_NAME_KEY_SIZE];
    text_copy_n(kept, name, NNCHECK_NAME_KEY_SIZE - 1);
    return kept;
}

bool nncheck_numbering(const char* path, const char* prefix, ComputerName& name, unsigned* used,
                       const char** fault) {
    Stream* db = nncheck_open(path);
    const bool read = namesfile_scan_numbers(db, prefix, nncheck_numbers);
    stream_close(db);
    if (!read) return false;
    *used = 0;
    for (unsigned n = 0; n < NUMBER_TABLE_SIZE; ++n) *used += namesfile_number_used(nncheck_numbers, n);
    namesfile_numbered_name(name, prefix, namesfile_lowest_free_number(nncheck_numbers));  // 15 + 3 characters fit
    // The boot refuses a numbered name that Windows could not take whole,
    // and gives 512 only once.
    const bool none_left = *used == NUMBER_TABLE_SIZE - 1 && namesfile_number_used(nncheck_numbers, NUMBER_LAST);
    *fault = none_left ? "the prefix has no free number left" : namesfile_name_fault(name);
    return true;
}

namespace {
// The query's texts, off the stack: the check of the entry runs below it.
EntryKey key;
ComputerName name;  // the entry's name, or the name the numbering would give
}  // namespace

int nncheck_query(const char* path, const HardwareAddress& address, const char* prefix) {
    namesfile_address_key(address, key);
    Stream* db = nncheck_open(path);
    const LookupResult found = namesfile_lookup(db, key, name);
    const bool has_line = found.status != LOOKUP_NOT_LISTED && found.status != LOOKUP_READ_FAILED;
    // The boot's own answer: the name it gives, or that it refuses the
    // line (the findings under it tell why): a name Windows refuses (with
    // CHNSTRICT=1 one longer than it keeps), a workgroup or a description
    // that breaks its rules. The settings are read from the piece the
    // lookup left, before the line is counted.
    const char* fault = nullptr;
    if (found.status == LOOKUP_FOUND) {
        fault = namesfile_name_chars_fault(name);
        if (!fault && namesfile_strict_names()) fault = namesfile_name_fault(name);
        const char* what;
        if (!fault) fault = namesfile_read_settings(db, found, workgroup, description, &what);
    }
    const unsigned line = has_line ? namesfile_entry_line(db, found) : 0;
    stream_close(db);
    const bool named = found.status == LOOKUP_FOUND && !fault;
    if (found.status == LOOKUP_READ_FAILED) nncheck_unreadable(path);
    if (named)
        nncheck_printf("%s (line\t%u)\n", name, line);
    else if (has_line)
        nncheck_printf("onbname refuses line\t%u\n", line);
    if (has_line) {
        // Under the answer, what is wrong with that entry and with every
        // other line that holds the address: any mistake among them, or a
        // name the boot refuses, and the PC does not get what was meant.
        const unsigned mistakes = line ? nncheck_entry_findings(path, prefix, line, &key) : 0;
        return named && !mistakes ? 0 : 1;
    }
    if (!prefix[0]) {
        nncheck_printf("not listed\n");
        return 1;
    }
    unsigned used;
    if (!nncheck_numbering(path, prefix, name, &used, &fault)) nncheck_unreadable(path);
    if (fault)
        nncheck_printf("not listed: the automatic numbering would make %s, which onbname refuses (%s)\n", name, fault);
    else
        nncheck_printf("not listed: the automatic numbering would name it %s now\n", name);
    return 1;
}
