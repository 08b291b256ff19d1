// The text search, the names database walk's anchor search and the piece reader against plain models: every length, alignment and text control byte.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "../support/scratch_dir.h"
#include "namesfile/search.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
const char* model_find(const char* hay, unsigned n, const char* needle, unsigned m) {
    for (unsigned p = 0; p + m <= n; ++p)
        if (std::string(hay + p, m) == std::string(needle, m)) return hay + p;
    return nullptr;
}

// Pieces as the text-mode reader must cut them, one byte at a time.
std::string model_pieces(const std::string& bytes, unsigned cap, bool upper) {
    std::string out, piece;
    for (char c : bytes) {
        if (c == '\r') continue;
        if (c == '\x1a') break;
        piece += upper ? text_upper(c) : c;
        if (c == '\n' || piece.size() == cap - 1) out += "[" + piece + "]", piece.clear();
    }
    if (!piece.empty()) out += "[" + piece + "]";
    return out;
}

std::string read_pieces(const std::string& path_dos, unsigned cap, bool upper) {
    Stream* s = stream_open_read(path_dos.c_str());
    EXPECT_NE(s, nullptr);
    if (!s) return "";
    std::string out;
    static char piece[4096];
    while (unsigned n = stream_read_piece(s, piece, cap, upper)) {
        EXPECT_EQ(piece[n], '\0');
        out += "[" + std::string(piece, n) + "]";
    }
    stream_close(s);
    return out;
}
}  // namespace

TEST(TextScans, FindMatchesTheModelAtEveryAlignment) {
    // A three-letter alphabet makes near misses and repeats common; the
    // needle's first and last bytes are often equal to each other.
    std::mt19937 rng(7);
    const char alphabet[] = {'0', 'A', '\x80'};
    alignas(16) char hay[64 + 16];
    char needle[24];
    for (int round = 0; round < 4000; ++round) {
        const unsigned offset = rng() % 16, n = rng() % 49, m = rng() % 18;
        for (unsigned i = 0; i < n; ++i) hay[offset + i] = alphabet[rng() % 3];
        for (unsigned i = 0; i < m; ++i) needle[i] = alphabet[rng() % 3];
        if (m && n >= m && rng() % 2) {  // plant it, so there is a match to find
            unsigned at = rng() % (n - m + 1);
            for (unsigned i = 0; i < m; ++i) hay[offset + at + i] = needle[i];
        }
        const char* h = hay + offset;
        ASSERT_EQ(text_find(h, n, needle, m), model_find(h, n, needle, m))
            << "n=" << n << " m=" << m << " hay=" << std::string(h, n) << " needle=" << std::string(needle, m);
    }
}

// Whether the anchor stands at p, read as search.h says: its byte (a
// letter in either case where the kernel says so), its partner bit 5 set or
// a carriage return before anything but a line feed, and, with a third, the
// third or a separator third_at places away (bit 5 set; the third or any
// carriage return one further behind a separator when third_at > 0), or a
// carriage return there before anything but a line feed.
bool model_anchor_at(const char* p, const Anchor& x) {
    const auto fold = [](char c) { return char(c | 0x20); };
    const char partner = p[x.partner_at];
    const char upper = char(x.byte & ~0x20);
    const bool either = search_costs.either_case && upper >= 'A' && upper <= 'Z';
    if (either ? fold(p[0]) != fold(x.byte) : p[0] != x.byte) return false;
    if (partner == '\r') return p[x.partner_at + 1] != '\n';
    if (fold(partner) != fold(x.partner)) return false;
    if (!x.third) return true;
    const char near = p[x.third_at];
    if (near == '\r') return p[x.third_at + 1] != '\n';
    if (fold(near) == fold(x.third)) return true;
    if (fold(near) != '-' && fold(near) != '.' && fold(near) != ':') return false;
    return x.third_at < 0 || p[x.third_at + 1] == '\r' || fold(p[x.third_at + 1]) == fold(x.third);
}

TEST(TextScans, AnchorSearchMatchesTheModelAtEveryAlignment) {
    // Bytes the search looks at in every way: the anchor and partner in
    // both cases, separators, carriage returns and line feeds, and bytes
    // that bit 5 folds onto them (0x0D and '-', 0x0E and '.', 0x1A and ':').
    std::mt19937 rng(5);
    const char alphabet[] = "0aAbB9-.:\r\r\n\n\x0e\x1a x";
    const unsigned kinds = sizeof alphabet - 1;
    char buffer[220];  // stretches the host searches 64, 16 and 1 at a time
    for (int round = 0; round < 20000; ++round) {
        const unsigned n = rng() % 200;
        // Every other round sparse, so that whole steps hold no place.
        const unsigned other = round % 2 ? 12 : 1;
        for (char& c : buffer) c = rng() % other ? 'x' : alphabet[rng() % kinds];
        const int d = int(rng() % 3) - 1;
        const int es[] = {-1, 1, 2};
        Anchor x = {"0aAB9"[rng() % 5], "0aAbB9"[rng() % 6], rng() % 3 ? "0aAb9"[rng() % 5] : '\0',
                    (signed char)d, (signed char)es[rng() % 3], 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
        // Its own byte is all its text: every place where the anchor stands is one.
        const char own = x.byte;
        x.text = &own;
        x.text_end = &own + 1;
        x.low = buffer;
        x.high = buffer + sizeof buffer;
        const char* p = buffer + 4;  // bytes around the stretch may be read
        const char* expected = nullptr;
        for (unsigned i = 0; i < n && !expected; ++i)
            if (model_anchor_at(p + i, x)) expected = p + i;
        ASSERT_EQ(search_anchor(p, n, x), expected)
            << "n=" << n << " byte=" << x.byte << " partner=" << x.partner << " third=" << int(x.third)
            << " partner_at=" << d << " third_at=" << int(x.third_at)
            << " bytes=" << std::string(p - 4, n + 8);
    }
}

// Where the text stands from the raw byte s as the reading reads it
// (carriage returns dropped, upper case, with separators one '-', '.' or
// ':' between two pairs): the raw place of its character at, or -1.
int model_text_at(const std::string& b, unsigned s, const std::string& text, bool separators, unsigned at) {
    int anchor = -1;
    for (unsigned j = 0, q = s; j < text.size(); ++j, ++q) {
        if (j) {
            while (q < b.size() && b[q] == '\r') ++q;
            if (separators && j % 2 == 0 && q < b.size() && (b[q] == '-' || b[q] == '.' || b[q] == ':'))
                for (++q; q < b.size() && b[q] == '\r';) ++q;
        }
        if (q >= b.size() || text_upper(b[q]) != text[j]) return -1;
        if (j == at) anchor = int(q);
    }
    return anchor;
}

TEST(TextScans, AnchorSearchPassesOverNoPlaceWhereTheTextStands) {
    // Texts of few letters and digits, written into the bytes in every way
    // the reading takes them, among near misses and separators.
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        const bool address = round % 2;
        const char* letters = address ? "0A9C" : "LAB0";
        std::string text;
        for (unsigned j = 0, m = address ? 12 : 2 + rng() % 5; j < m; ++j) text += letters[rng() % 4];
        unsigned char classes[256] = {};
        classes[unsigned('\r')] = 2;
        if (address) classes[unsigned('-')] = classes[unsigned('.')] = classes[unsigned(':')] = 2;
        for (char c : text) classes[(unsigned char)c] = classes[(unsigned char)(c | 0x20)] = 1;
        std::string bytes;
        while (bytes.size() < 200) {
            if (rng() % 3) {
                const char noise[] = "0A9CLBab-.:\r\n x";
                bytes += noise[rng() % (sizeof noise - 1)];
                continue;
            }
            for (unsigned j = 0; j < text.size(); ++j) {  // an occurrence, or one cut short
                if (j && rng() % 10 == 0) bytes += '\r';
                if (address && j && j % 2 == 0 && rng() % 3 == 0) bytes += "-.:"[rng() % 3];
                bytes += rng() % 3 ? text[j] : char(text[j] | 0x20);
                if (rng() % 12 == 0) break;
            }
        }
        const unsigned at = rng() % text.size();
        // Its partner beside it in its pair, as the walk takes it: no
        // separator comes between the two.
        const bool before = address ? at % 2 == 1 : at + 1 == text.size() && at > 0;
        Anchor x = {text[at], text[before ? at - 1 : at + 1], 0, (signed char)(before ? -1 : 1), 0,
                    (unsigned char)at, (unsigned char)(text.size() - 1 - at), text.c_str(),
                    text.c_str() + text.size(), classes, nullptr, nullptr, 0};
        if (text.size() == 1) x.partner = x.byte, x.partner_at = 0;
        char buffer[220] = {};
        bytes.copy(buffer + 4, 200);
        const char* p = buffer + 4;
        const unsigned n = 190;
        x.low = p;
        x.high = p + n;
        std::vector<bool> place(n);
        for (const char* q = p; (q = search_anchor(q, unsigned(p + n - q), x)); ++q) place[unsigned(q - p)] = true;
        const std::string stretch(p, n);
        for (unsigned s = 0; s < n; ++s) {
            const int a = model_text_at(stretch, s, text, address, at);
            if (a < 0 || unsigned(a) >= n) continue;
            std::string shown;
            for (char c : stretch) shown += c == '\r' ? std::string("<CR>") : c == '\n' ? std::string("<LF>") : std::string(1, c);
            ASSERT_TRUE(place[unsigned(a)]) << "text=" << text << " at=" << at << " occurrence from " << s
                                            << " bytes=" << shown;
        }
    }
}

TEST(TextScans, AnchorSearchPassesOverDenseNearMissesInAboutOneCheckALine) {
    std::string lines;
    for (int n = 0; n < 40; ++n) lines += "PC000" + std::to_string(10 + n) + "  0000000000" + "1B\r\n";
    unsigned char classes[256] = {};
    classes[unsigned('0')] = 1;
    classes[unsigned('\r')] = classes[unsigned('-')] = classes[unsigned('.')] = classes[unsigned(':')] = 2;
    const std::string text = "000000000000";
    Anchor x = {'0', '0', '0', 1, 2, 0, 11, text.c_str(), text.c_str() + 12, classes, lines.c_str(),
                lines.c_str() + lines.size(), 0};
    EXPECT_EQ(search_anchor(lines.c_str(), unsigned(lines.size() - 2), x), nullptr);
    EXPECT_LE(x.checks, 2 * 40);
}

TEST(TextScans, PiecesOfAFileOfManyReadBlocksMatchTheModel) {
    const ScratchDir words("onbname-words");
    setenv("ONBNAME_DRIVE_W", words.path().c_str(), 1);
    // Lines of every length around the word and piece sizes, with the bytes
    // the reader must look at (CR alone or before LF, VT, FF and the other
    // controls from LF to Ctrl-Z, tabs, bytes from 128 up), and a Ctrl-Z
    // near the end, behind which nothing may come out.
    std::mt19937 rng(11);
    const std::string specials = std::string("\r\t\v\f\x0e\x19\x80\xff", 8);
    std::string bytes;
    while (bytes.size() < 3 * STREAM_READ_BLOCK + 1000) {
        const unsigned length = rng() % 140;
        for (unsigned i = 0; i < length; ++i)
            bytes += rng() % 16 ? char("abcXYZ0189 #-z"[rng() % 14]) : specials[rng() % specials.size()];
        bytes += rng() % 4 ? "\r\n" : "\n";
    }
    bytes += "tail\x1a" "after the end\r\n";
    std::ofstream(words.file("big.txt"), std::ios::binary) << bytes;
    for (unsigned cap : {2u, 3u, 8u, 9u, 17u, 128u, 2048u})
        for (bool upper : {false, true})
            ASSERT_EQ(read_pieces("W:\\big.txt", cap, upper), model_pieces(bytes, cap, upper))
                << "cap=" << cap << " upper=" << upper;
}
