// Runtime on the host platform: text mode on both directions, buffering, the formatter, bounded copies.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "runtime/format.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
std::string scratch_dir() {
    static std::string dir = [] {
        char pattern[] = "/tmp/onbname-unit-XXXXXX";
        std::string d = mkdtemp(pattern);
        setenv("ONBNAME_DRIVE_U", d.c_str(), 1);
        return d;
    }();
    return dir;
}

// Drive U: is mapped before any test runs.
const std::string unit_drive = scratch_dir();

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
    put_file("lines.txt", "short\r\nmuch too long for it\nlast");
    Stream* s = stream_open_read("U:\\lines.txt");
    ASSERT_NE(s, nullptr);
    char buf[8];
    EXPECT_EQ(stream_read_line(s, buf), LINE_OK);
    EXPECT_STREQ(buf, "short");
    EXPECT_EQ(stream_read_line(s, buf), LINE_TOO_LONG);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(stream_read_line(s, buf), LINE_OK);  // the end of input ends a line
    EXPECT_STREQ(buf, "last");
    EXPECT_EQ(stream_read_line(s, buf), LINE_END);
    stream_close(s);
}

TEST(TextModeWrite, LineFeedBecomesCrLfAndFilesAreBufferedUntilFlush) {
    Stream* s = stream_create("U:\\out.txt");
    ASSERT_NE(s, nullptr);
    stream_printf(s, "%s\t\t%s\n", "PC01", "00A0C9123456");
    stream_print(s, "a\n\nb");
    EXPECT_EQ(get_file("out.txt"), "");  // held in the 512-byte block
    EXPECT_TRUE(stream_flush(s));
    EXPECT_EQ(get_file("out.txt"), "PC01\t\t00A0C9123456\r\na\r\n\r\nb");
    EXPECT_TRUE(stream_close(s));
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

TEST(Text, CopyFindCompare) {
    char buf[4];
    EXPECT_TRUE(text_copy(buf, "abc"));
    EXPECT_FALSE(text_copy(buf, "abcd"));
    EXPECT_STREQ(buf, "");
    EXPECT_STREQ(text_find("XLAB05 LAB", "LAB"), "LAB05 LAB");
    EXPECT_EQ(text_find("AB", "ABC"), nullptr);
    EXPECT_STREQ(text_find("AB", ""), "AB");
    EXPECT_TRUE(text_equal_nocase("pc-a1b", "PC-A1B"));
    EXPECT_FALSE(text_equal_nocase("\xe9", "\xc9"));  // only a..z fold
    char up[] = "pc-a1b\xe9z";
    text_upcase(up, sizeof up - 1);
    EXPECT_STREQ(up, "PC-A1B\xe9Z");
}

// Standard output: held in 512-byte blocks when redirected, written at once
// on a console (a pseudo-terminal here).
TEST(StandardOutput, BufferedWhenRedirectedUnbufferedOnConsole) {
    for (bool console : {false, true}) {
        int fds[2];
        if (console) {
            int master = posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(master, 0);
            ASSERT_EQ(grantpt(master), 0);
            ASSERT_EQ(unlockpt(master), 0);
            fds[0] = master;
            fds[1] = open(ptsname(master), O_RDWR | O_NOCTTY);
            struct termios raw;
            tcgetattr(fds[1], &raw);
            cfmakeraw(&raw);  // no tty translation: see the bytes as written
            tcsetattr(fds[1], TCSANOW, &raw);
        } else {
            ASSERT_EQ(pipe(fds), 0);
        }
        pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            stream_print(stream_out, "line\n");
            sleep(1);  // the parent looks meanwhile
            std::string block(600, 'x');
            stream_write(stream_out, block.data(), unsigned(block.size()));
            sleep(1);
            program_exit(0);
        }
        close(fds[1]);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        auto drain = [&] {
            std::string got;
            char buf[2048];
            ssize_t n;
            while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, size_t(n));
            return got;
        };
        usleep(500000);
        std::string first = drain();
        usleep(1000000);
        std::string second = drain();
        int status;
        waitpid(pid, &status, 0);
        usleep(100000);
        std::string last = drain();
        close(fds[0]);
        if (console) {
            EXPECT_EQ(first, "line\r\n");
            EXPECT_EQ(second.size(), 600u);
        } else {
            EXPECT_EQ(first, "");           // held in the block
            EXPECT_EQ(second.size(), 512u);  // one whole block went out
            EXPECT_EQ(last.size(), 6u + 600u - 512u);  // the rest at the end of the process
        }
    }
}
