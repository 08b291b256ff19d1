// Runtime on the host platform: text mode on both directions, buffering, the formatter, bounded copies.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "../support/scratch_dir.h"
#include "runtime/format.h"
#include "runtime/exit.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
// The folder of drive U:, removed with what the tests left in it when the program ends.
std::string scratch_dir() {
    static const ScratchDir dir("onbname-unit");
    return dir.path();
}

// Drive U: is mapped before any test runs.
const std::string unit_drive = [] {
    setenv("ONBNAME_DRIVE_U", scratch_dir().c_str(), 1);
    return scratch_dir();
}();

void put_file(const char* name, const std::string& bytes) {
    std::ofstream(scratch_dir() + "/" + name, std::ios::binary) << bytes;
}

std::string get_file(const char* name) {
    std::ifstream f(scratch_dir() + "/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string pieces_of(const std::string& bytes, unsigned cap) {
    put_file("in.txt", bytes);
    Stream* s = stream_open_read("U:\\in.txt");
    EXPECT_NE(s, nullptr);
    std::string out;
    char piece[64];
    while (unsigned n = stream_read_piece(s, piece, cap)) out += "[" + std::string(piece, n) + "]";
    stream_close(s);
    return out;
}
}  // namespace

TEST(TextModeRead, PiecesDropCarriageReturnsAndEndAtCtrlZ) {
    struct Case {
        std::string bytes;
        unsigned cap;
        std::string pieces;
    } cases[] = {
        {"ab\r\ncd\r\n", 64, "[ab\n][cd\n]"},
        {"a\rb\r\r\n", 64, "[ab\n]"},                       // a CR anywhere is dropped
        {"one\ntwo", 64, "[one\n][two]"},                   // no final line break
        {"one\n\x1atwo\n", 64, "[one\n]"},                  // nothing behind a Ctrl-Z
        {"ab\x1a", 64, "[ab]"},
        {"abcdefgh\n", 4, "[abc][def][gh\n]"},              // cap-1 characters a read
        {"abc\n", 4, "[abc][\n]"},
        {std::string("a\0b\n", 4), 64, std::string("[a\0b\n]", 6)},
        {"", 64, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pieces_of(c.bytes, c.cap), c.pieces) << c.bytes;
}

TEST(TextModeRead, ReadLineConsumesTheWholeLineAndTellsTooLong) {
    // Each read takes one whole line however long it is: the next read
    // starts at the next line, never in the rest of a long one.
    struct Case {
        std::string bytes;
        std::vector<std::pair<LineResult, std::string>> reads;  // each read's result and text, to the end
    } cases[] = {
        {"short\r\n1234567\n12345678\nmuch too long for it\nafter\r\nlast",
         {{LINE_OK, "short"}, {LINE_OK, "1234567"},  // 7 characters fill the buffer of 8
          {LINE_TOO_LONG, ""}, {LINE_TOO_LONG, ""}, {LINE_OK, "after"},
          {LINE_OK, "last"},  // the end of input ends a line
          {LINE_END, ""}}},
        {"too long at the end", {{LINE_TOO_LONG, ""}, {LINE_END, ""}}},
        {"much too long\r\n\nx\x1arest\n", {{LINE_TOO_LONG, ""}, {LINE_OK, ""}, {LINE_OK, "x"}, {LINE_END, ""}}},
    };
    for (const Case& c : cases) {
        put_file("lines.txt", c.bytes);
        Stream* s = stream_open_read("U:\\lines.txt");
        ASSERT_NE(s, nullptr);
        for (const auto& [result, text] : c.reads) {
            char buf[8] = "stale";
            EXPECT_EQ(stream_read_line(s, buf), result) << c.bytes << " / " << text;
            EXPECT_EQ(std::string(buf), text) << c.bytes;
        }
        stream_close(s);
    }
}

TEST(TextModeWrite, LineFeedBecomesCrLfAndFilesAreBufferedUntilClosed) {
    Stream* s = stream_create("U:\\out.txt");
    ASSERT_NE(s, nullptr);
    stream_printf(s, "%s\t\t%s\n", "PC01", "00A0C9123456");
    stream_print(s, "a\n\nb");
    EXPECT_EQ(get_file("out.txt"), "");  // held in the 512-byte block
    EXPECT_TRUE(stream_close(s));
    EXPECT_EQ(get_file("out.txt"), "PC01\t\t00A0C9123456\r\na\r\n\r\nb");
    EXPECT_TRUE(stream_close(s));  // closing twice does nothing
}

TEST(TextModeWrite, FullBlocksGoOutAtOnce) {
    Stream* s = stream_create("U:\\big.txt");
    ASSERT_NE(s, nullptr);
    std::string line(600, 'x');
    stream_write(s, line.data(), unsigned(line.size()));
    EXPECT_EQ(get_file("big.txt").size(), 512u);
    stream_close(s);
    EXPECT_EQ(get_file("big.txt"), line);
}

TEST(Streams, AppendWritesAtTheEndAndOpensFailWithDosCodes) {
    put_file("db.txt", "old\r\n");
    Stream* s = stream_open_append("U:\\db.txt");
    ASSERT_NE(s, nullptr);
    stream_print(s, "new\n");
    stream_close(s);
    EXPECT_EQ(get_file("db.txt"), "old\r\nnew\r\n");

    EXPECT_EQ(stream_open_read("U:\\missing.txt"), nullptr);
    EXPECT_EQ(stream_last_error, 2);
    EXPECT_EQ(stream_open_append("U:\\missing.txt"), nullptr);
    EXPECT_EQ(stream_open_read("U:\\"), nullptr);  // a folder is not a file
    EXPECT_EQ(stream_last_error, 5);
    EXPECT_EQ(stream_create("Q:\\unmapped.txt"), nullptr);
    EXPECT_EQ(stream_last_error, 3);
}

TEST(Streams, PoolRunsOutCleanlyAndCloseFilesFreesIt) {
    put_file("p.txt", "x");
    Stream* open[STREAM_FILES];
    for (Stream*& s : open) ASSERT_NE(s = stream_open_read("U:\\p.txt"), nullptr);
    EXPECT_EQ(stream_open_read("U:\\p.txt"), nullptr);
    EXPECT_EQ(stream_last_error, 4);
    stream_close_files();
    for (Stream* s : open) EXPECT_EQ(s->handle, -1);
    EXPECT_NE(stream_open_read("U:\\p.txt"), nullptr);
    stream_close_files();
}

TEST(Format, ConversionsAndBoundedResult) {
    char buf[32];
    EXPECT_TRUE(text_format(buf, "%s%02d|%d|%u|%c|%%", "LAB", 7, -12, 512u, 'x'));
    EXPECT_STREQ(buf, "LAB07|-12|512|x|%");
    EXPECT_TRUE(text_format(buf, "%s%02d %02d", "LAB", 100, 0));
    EXPECT_STREQ(buf, "LAB100 00");
    char small[6];
    EXPECT_TRUE(text_format(small, "%s", "12345"));  // exactly fills the buffer
    EXPECT_STREQ(small, "12345");
    EXPECT_FALSE(text_format(small, "%s", "123456"));
    EXPECT_STREQ(small, "");  // never a cut value
    EXPECT_FALSE(text_format(small, "%s\\%s", "ab", "cde"));
}

// A common message packs shorter than its literal, the same literal at two
// calls is one copy, and formatting the packed copy gives the literal's text.
TEST(Format, PackedMessagesAreSharedAndExpandToTheirLiteral) {
    const char* packed = MESSAGE("Couldn't open %s (read mode)\n");
    EXPECT_LT(text_length(packed), sizeof "Couldn't open %s (read mode)\n" - 1);
    EXPECT_EQ(packed, MESSAGE("Couldn't open %s (read mode)\n"));
    char buf[64];
    EXPECT_TRUE(text_format_raw(buf, sizeof buf, packed, "C:\\TEMP\\$onetn$.$$$"));
    EXPECT_STREQ(buf, "Couldn't open C:\\TEMP\\$onetn$.$$$ (read mode)\n");
    EXPECT_TRUE(text_format(buf, "%s%%%02d of the names", "at ", 7));  // conversions beside words
    EXPECT_STREQ(buf, "at %07 of the names");
}

TEST(Text, CopyFindCompare) {
    char buf[4];
    EXPECT_TRUE(text_copy(buf, "abc"));
    EXPECT_FALSE(text_copy(buf, "abcd"));
    EXPECT_STREQ(buf, "");
    EXPECT_STREQ(text_find("XLAB05 LAB", "LAB"), "LAB05 LAB");
    EXPECT_EQ(text_find("AB", "ABC"), nullptr);
    EXPECT_STREQ(text_find("AB", ""), "AB");
    char up[] = "pc-a1b\xe9z";
    text_upcase(up, sizeof up - 1);
    EXPECT_STREQ(up, "PC-A1B\xe9Z");
}

// Standard output: held in 512-byte blocks when redirected (to a file
// here), written at once on a console (a pseudo-terminal here). The child
// writes in steps and waits after each until the parent has looked at what
// reached the file or the terminal: no step depends on how long anything
// takes.
TEST(StandardOutput, BufferedWhenRedirectedUnbufferedOnConsole) {
    const std::string block(600, 'x');
    for (bool console : {false, true}) {
        SCOPED_TRACE(console ? "console" : "redirected to a file");
        int out, watch;  // the child's standard output, and where the parent sees its bytes
        if (console) {
            watch = posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(watch, 0);
            ASSERT_EQ(grantpt(watch), 0);
            ASSERT_EQ(unlockpt(watch), 0);
            out = open(ptsname(watch), O_RDWR | O_NOCTTY);
            ASSERT_GE(out, 0);
            struct termios raw;
            tcgetattr(out, &raw);
            cfmakeraw(&raw);  // no tty translation: see the bytes as written
            tcsetattr(out, TCSANOW, &raw);
        } else {
            const std::string path = scratch_dir() + "/stdout.txt";
            out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            watch = open(path.c_str(), O_RDONLY);
            ASSERT_GE(out, 0);
            ASSERT_GE(watch, 0);
        }
        int ready[2], go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(out, 1);
            auto step_done = [&] {
                char c = 0;
                if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(3);
            };
            stream_print(stream_out, "line\n");
            step_done();
            stream_write(stream_out, block.data(), unsigned(block.size()));
            step_done();
            program_exit(0);
        }
        close(out);
        close(ready[1]);
        close(go[0]);
        auto next_step = [&] {
            char c = 0;
            return write(go[1], &c, 1) == 1;
        };
        auto step_reached = [&] {
            char c;
            return read(ready[0], &c, 1) == 1;
        };
        // What reached the watching end since the last look: for the file,
        // what it holds now; for the terminal, the count of bytes expected
        // (the child waits meanwhile, so no more can come), or fewer if they
        // never arrive.
        auto arrived = [&](size_t count) {
            std::string got;
            if (!console) {
                char buf[2048];
                ssize_t n;
                while ((n = read(watch, buf, sizeof buf)) > 0) got.append(buf, size_t(n));
                return got;
            }
            while (got.size() < count) {
                struct pollfd p = {watch, POLLIN, 0};
                if (poll(&p, 1, 10000) != 1) break;  // only a failing run waits this long
                char buf[2048];
                ssize_t n = read(watch, buf, count - got.size());
                if (n <= 0) break;
                got.append(buf, size_t(n));
            }
            return got;
        };
        ASSERT_TRUE(step_reached());
        const std::string first = arrived(6);
        ASSERT_TRUE(next_step());
        ASSERT_TRUE(step_reached());
        const std::string second = arrived(600);
        ASSERT_TRUE(next_step());
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // After the end of the process: the file's rest, or on the terminal
        // whatever is left until it reports its other end closed.
        std::string last;
        if (console) {
            char buf[2048];
            ssize_t n;
            while ((n = read(watch, buf, sizeof buf)) > 0) last.append(buf, size_t(n));
        } else {
            last = arrived(0);
        }
        close(watch);
        close(ready[0]);
        close(go[1]);
        if (console) {
            EXPECT_EQ(first, "line\r\n");
            EXPECT_EQ(second, block);
            EXPECT_EQ(last, "");
        } else {
            const std::string all = "line\r\n" + block;
            EXPECT_EQ(first, "");                   // held in the block
            EXPECT_EQ(second, all.substr(0, 512));  // one whole block went out
            EXPECT_EQ(last, all.substr(512));       // the rest at the end of the process
        }
    }
}
