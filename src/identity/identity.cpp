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
char report_command[REPORT_COMMAND_SIZE];

// An address joined in pairs has 17 characters; any other text, a bare
// address among them, at most 15. False (address empty) when it is longer.
bool take_address(HardwareAddress& address, const char* text, unsigned length) {
    AddressDigits digits;
    if (length > HARDWARE_TEXT_MAX && !namesfile_address_digits(text, length, digits)) {
        address[0] = 0;
        return false;
    }
    return text_copy_n(address, text, length);
}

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
    if (!report) {
        fail_and_exit("Can't open %s (write mode)\n", report_path);
    }
    stream_close(report);
    return run_command(report_command);
}

// Why the report gave no address: the command never ran, or its report
// holds none. Its first line tells the operator what the network client (or
// the interpreter: "Bad command or file name" when net is not on the PATH)
// said instead.
void explain_no_address(int ran) {
    if (ran < 0) {
        report_not_run(report_command, "");
        return;
    }
    Stream* report = stream_open_read(report_path);
    const unsigned n = report ? stream_read_piece(report, line_buffer) : 0;
    line_buffer[n && line_buffer[n - 1] == '\n' ? n - 1 : n] = 0;
    stream_close(report);
    stderr_printf("The network report holds no hardware address; its first line: %s\n", line_buffer);
}
}  // namespace

bool form_report_command(const char* temp, char (&path)[OS_PATH_MAX], char (&command)[REPORT_COMMAND_SIZE]) {
    command[0] = 0;
    if (!text_format(path, "%s\\$onetn$.$$$", temp)) return false;
    // Always fits: the path holds at most OS_PATH_MAX - 1 characters.
    return text_format(command, "net config /yes > %s", path);
}

bool read_report_address(Stream* report, HardwareAddress& address) {
    // The last line with a pair decides, even when what follows it is empty.
    bool fits = true;
    while (stream_read_piece(report, line_buffer)) {
        unsigned length;
        const char* taken = report_line_address(line_buffer, &length);
        if (!taken) continue;
        fits = take_address(address, taken, length);
    }
    return fits;
}

void get_hardware_address(HardwareAddress& address) {
    if (const char* hwa = os_getenv("HWA")) {
        if (!take_address(address, hwa, text_length(hwa))) refuse_long_env("HWA", HARDWARE_TEXT_MAX);
        if (address[0]) return;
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
    const bool fits = read_report_address(report, address);
    // The last line with a pair decides: a report not read to its end decides nothing.
    const bool read_failed = stream_failed(report);
    stream_close(report);
    if (!address[0] && fits && !read_failed) explain_no_address(ran);
    os_delete(report_path);  // a file left behind does no harm
    if (read_failed) {
        fail_and_exit("Error while reading %s\n", report_path);
    }
    if (!fits) {
        fail_and_exit("The hardware address in the network report is longer than %u characters.\n",
                      HARDWARE_TEXT_MAX);
    }
    stderr_printf("Hardware address is %s\n", address);
}

