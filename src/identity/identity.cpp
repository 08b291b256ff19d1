// identity.cpp: hardware address discovery, from HWA or the report of "net config /yes".
#include "identity/identity.h"

#include "console/console.h"
#include "namesfile/namesfile.h"
#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

// TEMP's limit keeps the report's command line within what the interpreter takes.
static_assert(sizeof "net config /yes > " - 1 + TEMP_DIR_SIZE - 1 + sizeof "\\$onetn$.$$$" - 1 <= OS_COMMAND_MAX,
              "the report's line always runs");

namespace {
char report_path[OS_PATH_MAX];
// Formed anew for each use: the storage goes to the command while it runs.
OS_TRANSIENT char report_command[REPORT_COMMAND_SIZE];

// The address that one line of the network report carries: the text behind
// the line's first pair of backslashes, up to white space or the end. Null
// when the line holds no pair; *length gets the text's length.
const char* report_line_address(const char* line, unsigned* length) {
    const char* pair = text_find(line, "\\\\");
    if (!pair) return nullptr;
    const char* start = pair + 2;
    const char* end = start;
    while (*end && !text_is_space(*end)) ++end;
    *length = unsigned(end - start);
    return start;
}

// Has the network client write its report into the report file; the
// command's result, as run_command gives it.
int run_report(const char* temp) {
    form_report_command(temp, report_path, report_command);  // always fits, see the static_assert
    Stream* report = stream_create(report_path);
    if (!report) fail_to_create_in_temp(report_path);
    stream_close(report);
    return run_command(report_command);
}

// Why the report gave no address: the command never ran, or its report
// holds none. Its first line tells the operator what the network client (or
// the interpreter: "Bad command or file name" when net is not on the PATH,
// "Illegal command: net." in DOSBox) said instead. Returns the advice for
// the interpreter's words or an empty report, null for any other.
const char* explain_no_address(int ran, const char* temp) {
    if (ran < 0) {
        form_report_command(temp, report_path, report_command);
        report_not_run(report_command, ".\n");
        return nullptr;
    }
    Stream* report = stream_open_read(report_path);
    const unsigned n = report ? stream_read_piece(report, line_buffer) : 0;
    line_buffer[n && line_buffer[n - 1] == '\n' ? n - 1 : n] = 0;
    stream_close(report);
    // An empty report: the client had too little memory to start, was not
    // found by an interpreter that says nothing, or printed nothing.
    if (!n) return "the network client did not run or wrote nothing (too little memory, or not found)";
    stderr_printf("The network report holds no hardware address; its first line: %s\n", line_buffer);
    const bool no_client = text_find(line_buffer, "Bad command") == line_buffer ||
                           text_find(line_buffer, "Illegal command") == line_buffer;
    return no_client ? "the network client was not found (check PATH)" : nullptr;
}
}  // namespace

bool form_report_command(const char* temp, char (&path)[OS_PATH_MAX], char (&command)[REPORT_COMMAND_SIZE]) {
    command[0] = 0;
    if (!text_format(path, "%s\\$onetn$.$$$", temp)) return false;
    // Always fits: the path holds at most OS_PATH_MAX - 1 characters.
    return text_format(command, "net config /yes > %s", path);
}

bool read_report_address(Stream* report, HardwareAddress& address, int32_t* refused, OtherAddresses* others) {
    // The last line with a pair decides, even when what follows it is empty.
    bool taken_whole = true;
    for (unsigned i = 0; others && i < OTHER_ADDRESSES; ++i) (*others)[i][0] = 0;
    for (int32_t at = stream_tell(report); stream_read_piece(report, line_buffer); at = stream_tell(report)) {
        unsigned length;
        const char* taken = report_line_address(line_buffer, &length);
        if (!taken) continue;
        // The address an earlier line gave is another adapter's.
        for (unsigned i = 0; others && address[0] && i < OTHER_ADDRESSES; ++i) {
            HardwareAddress& other = (*others)[i];
            if (text_equal(other, address)) break;
            if (!other[0]) {
                text_copy(other, address);
                break;
            }
        }
        AddressDigits digits;
        taken_whole = !length || namesfile_address_digits(taken, length, digits);
        text_copy_n(address, taken_whole ? taken : "", taken_whole ? length : 0);  // an address always fits
        *refused = at;
    }
    return taken_whole;
}

namespace {
// A hardware address is taken only in one of the notations: anything else
// would take another PC's name when it stands inside that PC's address, or
// go into the shared file as junk.
void refuse_hwa(const char* hwa) {
    AddressFault reason;
    if (!namesfile_address_fault(hwa, text_length(hwa), reason)) return;
    fail_and_exit("HWA=%s is no hardware address: it %s.\n", hwa, reason);
}

// The text the report's deciding line gave, which is no address: read
// again from that line (at), told, and the run ended.
[[noreturn]] void refuse_report_text(Stream* report, int32_t at) {
    unsigned length = 0;
    const char* taken = nullptr;
    if (stream_seek(report, at) && stream_read_piece(report, line_buffer))
        taken = report_line_address(line_buffer, &length);
    stream_close(report);
    os_delete(report_path);
    if (!taken) {
        fail_and_exit("Error while reading %s\n", report_path);
    }
    char* text = line_buffer + (taken - line_buffer);
    text[length] = 0;
    AddressFault reason;
    namesfile_address_fault(text, length, reason);
    fail_and_exit("The network report gives the hardware address %s, which %s.\n", text, reason);
}
}  // namespace

OS_TRANSIENT_STAGE const char* get_hardware_address(HardwareAddress& address, OtherAddresses& others, bool dry_run) {
    // Transient storage, given to the report's command: cleared at once, and again once the report is read.
    for (HardwareAddress& other : others) other[0] = 0;
    if (const char* hwa = os_getenv("HWA")) {
        refuse_hwa(hwa);
        text_copy(address, hwa);  // an address always fits
        if (address[0]) return nullptr;
    }

    // TEMP is read again, as set: temp_dir has lost its trailing
    // backslashes, and the report's path and command line show the value
    // exactly as the boot set it (C:\TEMP\ gives C:\TEMP\\$onetn$.$$$).
    char temp[TEMP_DIR_SIZE];
    require_env("TEMP", temp);
    const int ran = run_report(temp);

    Stream* report = stream_open_read(report_path);
    if (!report) {
        fail_and_exit("Can't open %s (read mode)\n", report_path);
    }
    int32_t refused = 0;
    const bool taken = read_report_address(report, address, &refused, &others);
    // The last line with a pair decides: a report not read to its end decides nothing.
    const bool read_failed = stream_failed(report);
    if (!taken && !read_failed) refuse_report_text(report, refused);
    stream_close(report);
    const char* advice = !address[0] && !read_failed ? explain_no_address(ran, temp) : nullptr;
    os_delete(report_path);  // a file left behind does no harm
    if (read_failed) {
        fail_and_exit("Error while reading %s\n", report_path);
    }
    // A dry run's whole answer goes to standard output.
    stream_printf(dry_run ? stream_out : stream_err, "Hardware address is %s\n", address);
    return advice;
}

