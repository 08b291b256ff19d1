// fuzz_commands.cpp: the program's own path and command line builders, from any values its settings admit.
//
// The input is split at 0xFF bytes into TEMP, user name, password, DRIVE,
// SERVER, SHARE, CHNPREFIX and a number; each is cut to the length the
// program accepts for it (longer settings are refused before anything is
// built). Each builder writes into its buffer of the program's own size.
// What it must give is learnt from the builder itself: its text for
// one-character markers in place of the values, the values then put where
// the markers are. So each build must hold every value whole, in its place,
// or be refused with an empty text exactly when that does not fit (never
// cut); the builds the program counts on always fitting must fit, and every
// command line must stay within the interpreter's tail: TEMP's limit (93
// characters, refused beyond at start) is what keeps the report's and the
// Registry Editor's lines there.
#include <string.h>

#include "console/console.h"
#include "fuzz/fuzz_support.h"
#include "identity/identity.h"
#include "namesfile/namesfile.h"
#include "platform/platform.h"
#include "relogin/relogin.h"
#include "runtime/text.h"
#include "state/state.h"
#include "sysconfig/sysconfig.h"

namespace {
// A setting as the program admits it: no NUL inside, at most max characters.
std::string admitted(const std::string& s, size_t max) { return c_text(s).substr(0, max); }

// The builders' texts for markers: \1 stands for the first value, \2 for
// the second, and so on; each marker must be there exactly once.
const char* const MARKERS[] = {"\1", "\2", "\3"};

std::string shape(const char* text, unsigned values) {
    for (unsigned k = 1; k <= values; ++k) {
        const char* at = strchr(text, char(k));
        FUZZ_CHECK(at && !strchr(at + 1, char(k)));
    }
    return text;
}

std::string filled(const std::string& shape, const std::vector<std::string>& values) {
    std::string text;
    for (char c : shape) {
        if (c >= 1 && unsigned(c) <= values.size())
            text += values[unsigned(c) - 1];
        else
            text += c;
    }
    return text;
}

template <unsigned N>
void check_build(const char (&dst)[N], const std::string& expected, bool always_fits, bool ok) {
    FUZZ_CHECK(ok == (expected.size() < N));
    FUZZ_CHECK(!always_fits || ok);
    FUZZ_CHECK(ok ? expected == dst : dst[0] == 0);
}

template <unsigned N>
void set(char (&dst)[N], const std::string& value) {
    FUZZ_CHECK(value.size() < N);
    memcpy(dst, value.c_str(), value.size() + 1);
}

struct Shapes {
    std::string report_path, report_command, output_path, regedit_command, logon, use;
    Shapes() {
        char path[OS_PATH_MAX], command[REPORT_COMMAND_SIZE];
        FUZZ_CHECK(form_report_command(MARKERS[0], path, command));
        report_path = shape(path, 1);
        report_command = shape(command, 1);
        TempDir temp;
        set(temp, MARKERS[0]);
        FUZZ_CHECK(form_output_path(path, temp, MARKERS[1]));
        output_path = shape(path, 2);
        char regedit[REGEDIT_COMMAND_SIZE];
        FUZZ_CHECK(form_regedit_command(regedit, temp));
        regedit_command = shape(regedit, 1);
        ReloginCommand line;
        FUZZ_CHECK(form_logon_command(line, MARKERS[0], MARKERS[1]));
        logon = shape(line, 2);
        FUZZ_CHECK(form_use_command(line, MARKERS[0], MARKERS[1], MARKERS[2]));
        use = shape(line, 3);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Shapes shapes;
    std::vector<std::string> v = fuzz_split(data, size);
    while (v.size() < 8) v.emplace_back();
    const std::string temp = admitted(v[0], TEMP_DIR_SIZE - 1);
    const std::string user = admitted(v[1], 31), password = admitted(v[2], 31);
    const std::string drive = admitted(v[3], 3), server = admitted(v[4], 31), share = admitted(v[5], 31);
    const std::string prefix = admitted(v[6], 15);
    const unsigned number = 1 + (v[7].empty() ? 0 : uint8_t(v[7][0]) * 2u + (v[7].size() > 1 ? 1u : 0u)) % 512;

    // The report file and its command, from TEMP as set: both always fit,
    // and the line always runs.
    static char report_path[OS_PATH_MAX], report_command[REPORT_COMMAND_SIZE];
    const bool report_ok = form_report_command(temp.c_str(), report_path, report_command);
    check_build(report_path, filled(shapes.report_path, {temp}), true, report_ok);
    check_build(report_command, filled(shapes.report_command, {temp}), true, true);
    FUZZ_CHECK(strlen(report_command) <= OS_COMMAND_MAX);

    // temp_dir: TEMP without its trailing backslashes, then the two files
    // and the Registry Editor's command: each fits, and the line runs.
    static TempDir temp_dir_;
    set(temp_dir_, temp);
    strip_trailing_backslashes(temp_dir_);
    std::string stripped = temp;
    while (!stripped.empty() && stripped.back() == '\\') stripped.pop_back();
    FUZZ_CHECK(stripped == temp_dir_);
    static char output_path[OS_PATH_MAX];
    for (const char* file : {"onbname.reg", "onbname.bat"})
        check_build(output_path, filled(shapes.output_path, {stripped, file}), true,
                    form_output_path(output_path, temp_dir_, file));
    static char regedit_command[REGEDIT_COMMAND_SIZE];
    check_build(regedit_command, filled(shapes.regedit_command, {stripped}), true,
                form_regedit_command(regedit_command, temp_dir_));
    FUZZ_CHECK(strlen(regedit_command) <= OS_COMMAND_MAX);

    // The re-login's two commands: both always fit, and the interpreter's tail.
    static ReloginCommand command_line;
    check_build(command_line, filled(shapes.logon, {user, password}), true,
                form_logon_command(command_line, user.c_str(), password.c_str()));
    FUZZ_CHECK(strlen(command_line) <= OS_COMMAND_MAX);
    check_build(command_line, filled(shapes.use, {drive, server, share}), true,
                form_use_command(command_line, drive.c_str(), server.c_str(), share.c_str()));
    FUZZ_CHECK(strlen(command_line) <= OS_COMMAND_MAX);

    // A numbered name: the upper-cased prefix, then the number in decimal,
    // at least two digits (a leading zero below 10); it always fits.
    static char prefix_[16];
    set(prefix_, prefix);
    upcase_in_place(prefix_);
    std::string upper = prefix;
    for (char& c : upper) c = model_upper(c);
    FUZZ_CHECK(upper == prefix_);
    static ComputerName name;
    FUZZ_CHECK(namesfile_numbered_name(name, prefix_, number));
    FUZZ_CHECK(is_numbered_name(name, prefix_, number));
    return 0;
}
