// Console helpers and the command runner, on the host platform with the stand-in interpreter.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/scratch_dir.h"
#include "console/console.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
// A file that cannot be opened reads as an empty string, so a log nobody wrote compares equal to
// "".
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A drive C: with the stand-in interpreter, and a log of what it ran.
struct InterpreterDrive {
    // Must stay declared ahead of dir: members are initialised in order of declaration, and dir is
    // filled from scratch.path().
    ScratchDir scratch{"onbname-console"};
    std::string dir = scratch.path(), log;
    InterpreterDrive() {
        log = dir + "/standins.log";
        std::string link = dir + "/COMMAND.COM";
        EXPECT_EQ(symlink(ONBNAME_STANDINS "/command.py", link.c_str()), 0);
        // The settings go into the process environment, so children forked by in_child inherit
        // them. They stay set after the struct is gone; a test that needs COMSPEC absent unsets it
        // itself.
        setenv("ONBNAME_DRIVE_C", dir.c_str(), 1);
        setenv("ONBNAME_LOG", log.c_str(), 1);
        setenv("ONBNAME_BIN", ONBNAME_STANDINS, 1);
        setenv("COMSPEC", "C:\\COMMAND.COM", 1);
        unlink(log.c_str());
    }
    std::string ran() const { return slurp(log); }
};

// Runs f in a child with standard error going to a file and standard input
// read from one; returns how the child ended ("exit N" or "halted") and
// what it wrote there. unread, when given, gets the input the child left:
// the parent shares the file's place with it.
template <typename F>
std::pair<std::string, std::string> in_child(F f, const std::string& input = "", std::string* unread = nullptr) {
    const ScratchDir dir("onbname-child");
    std::string err = dir.file("err"), in = dir.file("in");
    // The temporary stream closes at the end of this statement, so the whole input is on disk
    // before the file is opened for reading.
    std::ofstream(in, std::ios::binary) << input;
    // Opened before the fork so that parent and child share one file offset; a separate open in
    // the child would leave the parent's offset at 0.
    int i = open(in.c_str(), O_RDONLY);
    EXPECT_GE(i, 0);
    pid_t pid = fork();
    if (pid == 0) {
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(e, 2);
        dup2(i, 0);
        f();
        // _exit keeps the child from running the parent's exit handlers or going on with the
        // remaining tests. 77 tells a plain return apart from the helpers' own exit code, 255.
        _exit(77);  // the helper returned: never expected
    }
    int status = 0;
    // WUNTRACED makes the wait return for a stopped child too; without it a child that halts
    // itself would block the test forever.
    waitpid(pid, &status, WUNTRACED);
    std::string how;
    if (WIFSTOPPED(status)) {
        how = "halted";
        // SIGKILL ends even a stopped process, and the second wait reaps it. A child killed by
        // some other signal leaves how empty, which matches no expectation.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        how = "exit " + std::to_string(WEXITSTATUS(status));
    }
    // The offset counts the bytes the child consumed: after "\r\n" of "\r\nnext" it is 2, and
    // substr(2) gives "next".
    if (unread) *unread = input.substr(size_t(lseek(i, 0, SEEK_CUR)));
    close(i);
    // The error text is read while building the result, before dir is destroyed.
    return {how, slurp(err)};
}
}  // namespace

TEST(Console, StripTrailingBackslashes) {
    const char* cases[][2] = {
        {"C:\\TEMP\\", "C:\\TEMP"}, {"C:\\", "C:"},           {"\\", ""},
        {"\\\\\\", ""},             {"C:\\TEMP", "C:\\TEMP"}, {"C:\\TEMP\\ ", "C:\\TEMP\\ "},
        {"C:\\TEMP/", "C:\\TEMP/"}, {"", ""},                 {"a\\b\\\\", "a\\b"},
    };
    for (auto& c : cases) {
        // The helper edits in place, so each literal is first copied to a writable buffer.
        char text[32];
        strcpy(text, c[0]);
        strip_trailing_backslashes(text);
        EXPECT_STREQ(text, c[1]) << c[0];
    }
}

TEST(Console, UpcaseOnlyTouchesLetters) {
    char text[] = "pc-a1b\xe9[z]";
    upcase_in_place(text);
    EXPECT_STREQ(text, "PC-A1B\xe9[Z]");
}

TEST(Console, RunCommandLimitAndResult) {
    InterpreterDrive c;
    std::string at_limit = "net " + std::string(119, 'x');   // 123 characters
    std::string over = at_limit + "y";                         // 124
    EXPECT_EQ(run_command(at_limit.c_str()), 0);  // net fails on the unknown verb: still 0
    EXPECT_EQ(run_command(over.c_str()), -1);
    // Just one command is logged, so the line of 124 characters was refused before the interpreter
    // started.
    EXPECT_EQ(c.ran(), "command: " + at_limit + "\nnet: " + std::string(119, 'x') + "\n");

    unsetenv("COMSPEC");
    EXPECT_EQ(run_command("net config /yes"), -1);
    setenv("COMSPEC", "C:\\MISSING.COM", 1);
    EXPECT_EQ(run_command("net config /yes"), -1);
    // The log is unchanged: neither the unset nor the missing interpreter ran anything.
    EXPECT_EQ(c.ran(), "command: " + at_limit + "\nnet: " + std::string(119, 'x') + "\n");
}

TEST(Console, RunCommandLooksCOMSPECUpAtEveryCall) {
    InterpreterDrive c;
    std::string other = c.dir + "/other";
    mkdir(other.c_str(), 0700);
    symlink(ONBNAME_STANDINS "/command.py", (other + "/SHELL.COM").c_str());
    EXPECT_EQ(run_command("net logoff /y"), 0);
    // Changed between two calls in one process; a path remembered from the first call would log
    // the second command as "command:" again.
    setenv("COMSPEC", "C:\\other\\SHELL.COM", 1);
    EXPECT_EQ(run_command("net logon"), 0);
    // The stand-in interpreter logs under its DOS path when it is not C:\COMMAND.COM.
    EXPECT_EQ(c.ran(), "command: net logoff /y\nnet: logoff /y\nC:\\other\\SHELL.COM: net logon\nnet: logon\n");
}

TEST(Console, AbortWithLogoffRingsThreeTimesLogsOffAndHalts) {
    InterpreterDrive c;
    auto [how, err] = in_child([] { abort_with_logoff(); });
    EXPECT_EQ(how, "halted");
    EXPECT_EQ(err, "\a\a\a");
    // The redirection shows in the interpreter's line but not among the arguments net received.
    EXPECT_EQ(c.ran(), "command: net logoff /y > NUL\nnet: logoff /y\n");
}

TEST(Console, AbortWithLogoffHaltsWhenNothingCanRun) {
    // With no interpreter to start, the bells and the halt must still come.
    unsetenv("COMSPEC");
    auto [how, err] = in_child([] { abort_with_logoff(); });
    EXPECT_EQ(how, "halted");
    EXPECT_EQ(err, "\a\a\a");
}

TEST(Console, PauseTakesOneWholeLineAndNothingBehindIt) {
    // What is left unread is there for whatever reads the keyboard next.
    struct Case {
        const char* input;
        const char* unread;
    } cases[] = {
        {"a line far longer than the buffer of 32 bytes that the pause reads it into\nnext\n", "next\n"},
        {"\r\nnext", "next"},
        {"\n\n", "\n"},
        {"no line break", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string unread;
        // Reading ahead by blocks would move the shared offset past the line break, and "next"
        // would be missing from unread.
        auto [how, err] = in_child([] { pause_and_exit(); }, c.input, &unread);
        EXPECT_EQ(how, "exit 255") << c.input;
        EXPECT_EQ(err, "\aPress Enter to exit\r\n");
        EXPECT_EQ(unread, c.unread) << c.input;
    }
}

TEST(Console, RequireAndOptionalEnv) {
    // Filled beforehand, so an untouched destination cannot pass for an emptied one.
    char value[8] = "stale";
    unsetenv("ONBNAME_T");
    optional_env("ONBNAME_T", value);
    EXPECT_STREQ(value, "");  // unset empties the destination
    setenv("ONBNAME_T", "1234567", 1);
    optional_env("ONBNAME_T", value);
    EXPECT_STREQ(value, "1234567");

    struct Case {
        const char* value;  // null: unset
        bool required;
        std::string how, err;
    } cases[] = {
        {nullptr, true, "exit 255", "Environment variable ONBNAME_T not set.\r\n\aPress Enter to exit\r\n"},
        {"", true, "exit 255", "Environment variable ONBNAME_T not set.\r\n\aPress Enter to exit\r\n"},
        {"12345678", false, "exit 255",
         "Environment variable ONBNAME_T is too long (at most 7 characters).\r\n\aPress Enter to exit\r\n"},
        {"1234567", true, "exit 77", ""},
    };
    for (const Case& c : cases) {
        // Set in the parent, before in_child forks, so the child sees it.
        if (c.value) setenv("ONBNAME_T", c.value, 1); else unsetenv("ONBNAME_T");
        auto [how, err] = in_child([&] {
            char dst[8];
            // The limit of 7 in the message is the 8 bytes of dst less the terminating zero. A
            // value that fits lets the lambda return, which in_child reports as "exit 77".
            if (c.required) require_env("ONBNAME_T", dst); else optional_env("ONBNAME_T", dst);
        }, "a long line the pause reads and drops\n");
        EXPECT_EQ(how, c.how) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(err, c.err);
    }
}
