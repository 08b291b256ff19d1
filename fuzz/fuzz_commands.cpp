// fuzz_commands.cpp: every path and command line the program builds, from any values its settings admit.
//
// The input is split at 0xFF bytes into WINDIR, TEMP, user name, password,
// DRIVE, SERVER, SHARE, CHNPREFIX and a number; each is cut to the length
// the program accepts for it (longer settings are refused before anything is
// built). Each build goes into a buffer of the program's own size and must
// give exactly the expected text, or be refused when it does not fit (never
// cut); the builds the program counts on always fitting must fit, and each
// command line must fit what the interpreter's tail can carry, or be known
// not to.
#include <string.h>

#include "console/console.h"
#include "fuzz/fuzz_support.h"
#include "state/state.h"
#include "platform/platform.h"
#include "runtime/format.h"

namespace {
// A setting as the program admits it: no NUL inside, at most max characters.
std::string admitted(const std::string& s, size_t max) { return c_text(s).substr(0, max); }

template <unsigned N>
void check_build(char (&dst)[N], const std::string& expected, bool always_fits, bool ok) {
    FUZZ_CHECK(ok == (expected.size() < N));
    FUZZ_CHECK(!always_fits || ok);
    FUZZ_CHECK(ok ? expected == dst : dst[0] == 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> v = fuzz_split(data, size);
    while (v.size() < 9) v.emplace_back();
    const std::string win = admitted(v[0], WINDIR_SIZE - 1), temp = admitted(v[1], TEMP_DIR_SIZE - 1);
    const std::string user = admitted(v[2], 31), password = admitted(v[3], 31);
    const std::string drive = admitted(v[4], 3), server = admitted(v[5], 31), share = admitted(v[6], 31);
    const std::string prefix = admitted(v[7], 15);
    const unsigned number = 1 + (v[8].empty() ? 0 : uint8_t(v[8][0]) * 2u + (v[8].size() > 1 ? 1u : 0u)) % 512;

    static char database_path_[DATABASE_PATH_SIZE];
    check_build(database_path_, win + "\\NetNames.db", true,
                text_format(database_path_, "%s\\NetNames.db", win.c_str()));

    // The report file and its command, from TEMP as set.
    static char report_path[OS_PATH_MAX], report_command[sizeof "net config /yes > " + OS_PATH_MAX];
    const bool path_ok = text_format(report_path, "%s\\$onetn$.$$$", temp.c_str());
    check_build(report_path, temp + "\\$onetn$.$$$", false, path_ok);
    if (path_ok) {
        const std::string command = "net config /yes > " + std::string(report_path);
        check_build(report_command, command, true,
                    text_format(report_command, "net config /yes > %s", report_path));
        FUZZ_CHECK((strlen(report_command) <= OS_COMMAND_MAX) == (temp.size() <= 93));
    }

    // temp_dir: TEMP without its trailing backslashes, then the two files.
    static char temp_dir_[TEMP_DIR_SIZE];
    FUZZ_CHECK(text_format(temp_dir_, "%s", temp.c_str()));
    strip_trailing_backslashes(temp_dir_);
    std::string stripped = temp;
    while (!stripped.empty() && stripped.back() == '\\') stripped.pop_back();
    FUZZ_CHECK(stripped == temp_dir_);
    static char output_path[OS_PATH_MAX], regedit_command[TEMP_DIR_SIZE + 32];
    for (const char* file : {"onbname.reg", "onbname.bat"})
        check_build(output_path, stripped + "\\" + file, false,
                    text_format(output_path, "%s\\%s", temp_dir_, file));
    check_build(regedit_command, "regedit " + stripped + "\\onbname.reg > NUL", true,
                text_format(regedit_command, "regedit %s\\onbname.reg > NUL", temp_dir_));
    FUZZ_CHECK((strlen(regedit_command) <= OS_COMMAND_MAX) == (stripped.size() <= 97));

    // The re-login's two commands: both always fit the interpreter's tail.
    static char command_line[128];
    check_build(command_line, "A:\\winboot\\net.exe logon " + user + " " + password + " /SAVEPW:NO /Y > NUL", true,
                text_format(command_line, "A:\\winboot\\net.exe logon %s %s /SAVEPW:NO /Y > NUL", user.c_str(),
                            password.c_str()));
    FUZZ_CHECK(strlen(command_line) <= OS_COMMAND_MAX);
    check_build(command_line, "A:\\winboot\\net.exe use " + drive + " \\\\" + server + "\\" + share + " /Y", true,
                text_format(command_line, "A:\\winboot\\net.exe use %s \\\\%s\\%s /Y", drive.c_str(),
                            server.c_str(), share.c_str()));
    FUZZ_CHECK(strlen(command_line) <= OS_COMMAND_MAX);

    // A numbered name: the upper-cased prefix and at least two digits.
    static char prefix_[16];
    FUZZ_CHECK(text_format(prefix_, "%s", prefix.c_str()));
    upcase_in_place(prefix_);
    std::string upper = prefix;
    for (char& c : upper) c = model_upper(c);
    FUZZ_CHECK(upper == prefix_);
    ComputerName name;
    char digits[8];
    snprintf(digits, sizeof digits, "%02u", number);
    check_build(name, upper + digits, true, text_format(name, "%s%02d", prefix_, int(number)));
    return 0;
}
