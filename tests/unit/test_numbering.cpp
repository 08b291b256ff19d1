// The one-pass numbering scan against its plain definition, and the checks of a typed name.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../support/plain_numbering.h"
#include "namesfile/namesfile.h"

namespace {
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

// The tables as text, 'x' for each marked number.
std::string as_table(const UsedNumbers& used) {
    std::string out(NUMBER_TABLE_SIZE, '.');
    for (unsigned n = 0; n < NUMBER_TABLE_SIZE; ++n)
        if (program_marks(used, n)) out[n] = 'x';
    return out;
}

std::string as_table(const PlainNumbering& plain) {
    std::string out(NUMBER_TABLE_SIZE, '.');
    for (unsigned n = 0; n < NUMBER_TABLE_SIZE; ++n)
        if (plain.used[n]) out[n] = 'x';
    return out;
}

std::string plain_used(const std::string& prefix, const std::string& piece) {
    static PlainNumbering plain;
    EXPECT_TRUE(plain.start(prefix.c_str()));
    plain.scan(piece.data(), unsigned(piece.size()));
    return as_table(plain);
}

std::string scanned_used(const std::string& prefix, const std::string& piece) {
    UsedNumbers used = {};
    namesfile_mark_used_numbers(prefix.c_str(), piece.data(), unsigned(piece.size()), used);
    return as_table(used);
}

std::string marked(const std::string& table) {
    std::string out;
    for (unsigned n = 0; n < table.size(); ++n)
        if (table[n] == 'x') out += (out.empty() ? "" : " ") + std::to_string(n);
    return out;
}
}  // namespace

TEST(NumberingScan, MarksWhatTheDefinitionMarks) {
    struct Case {
        const char* prefix;
        std::string piece;
        const char* numbers;
    } cases[] = {
        {"LAB", "LAB01\t\t00A0C9123456\n", "1"},
        {"LAB", "lab07 x\n", "7"},                          // lower case counts
        {"LAB", "LAB100\n", "10 100"},
        {"LAB", "LAB1 LAB005 LAB00\n", ""},                 // no candidate is LAB1, LAB005 or LAB00
        {"LAB", "XLAB05 LAB511 LAB512 LAB999\n", "5 51 99 511"},
        {"LAB", "PC1 00A0 # was LAB33\n", "33"},           // a remark behind an entry
        {"LAB", "#LAB05\n", ""},
        {"LAB", " #LAB05\n", "5"},                          // only the very first character makes a comment
        {"LAB", "\nLAB05", ""},
        {"LAB", "LAB0", ""},                                // digits cut off by the end of the piece
        {"LAB", "LAB12", "12"},
        {"AA", "AAA01", "1"},                               // overlapping occurrences of the prefix
        {"LALAB", "LALALAB02", "2"},
        {"L4", "L4412 L4L405", "5 41 412"},           // a digit in the prefix
        {"LAB", std::string("LAB\0" "01 LAB02", 12), "2"},  // a NUL inside the piece is a character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(marked(scanned_used(c.prefix, c.piece)), c.numbers) << c.prefix << " / " << c.piece;
        EXPECT_EQ(marked(plain_used(c.prefix, c.piece)), c.numbers) << c.prefix << " / " << c.piece;
    }
}

TEST(NumberingScan, AgreesWithThePlainDefinitionOverGeneratedPieces) {
    const char* prefixes[] = {"LAB", "lab", "A", "AA", "ABA", "L4", "1", "0", "LAB0", "X1Y"};
    // Letters of the prefixes in both cases, digits weighted up, and the
    // characters that end or start a line.
    const std::string alphabet = "LABlabAXxY14000123456789 \t#\n\r";
    std::mt19937 random(20260501);
    unsigned pieces = 0, marking = 0;
    for (const char* prefix : prefixes) {
        for (int round = 0; round < 800; ++round) {
            std::string piece;
            const unsigned length = random() % NUMBERING_PIECE_SIZE;  // at most 127, as the scan reads
            while (piece.size() < length) {
                // Now and then the prefix itself, so occurrences are common.
                if (random() % 4 == 0)
                    piece += (random() % 2) ? prefix : upper(prefix);
                else
                    piece += alphabet[random() % alphabet.size()];
            }
            piece.resize(length);
            const std::string expected = plain_used(prefix, piece);
            ASSERT_EQ(scanned_used(prefix, piece), expected) << prefix << " / " << piece;
            ++pieces;
            if (expected.find('x') != std::string::npos) ++marking;
        }
    }
    // Most pieces must mark something, or the agreement would prove little.
    EXPECT_GT(marking, pieces / 2);
}

TEST(NumberingScan, LowestFreeNumber) {
    UsedNumbers used = {};
    EXPECT_EQ(namesfile_lowest_free_number(used), 1u);
    namesfile_mark_number(used, 1), namesfile_mark_number(used, 2), namesfile_mark_number(used, 4);
    EXPECT_EQ(namesfile_lowest_free_number(used), 3u);
    for (unsigned n = 1; n < NUMBER_TABLE_SIZE; ++n) namesfile_mark_number(used, n);
    EXPECT_EQ(namesfile_lowest_free_number(used), 512u);
}

TEST(TypedName, FaultsOfAComputerName) {
    const char* empty = "A computer name cannot be empty";
    const char* too_long = "A computer name has at most 15 characters";
    const char* blank = "A computer name cannot hold a blank or a control character";
    const char* refused = "A computer name cannot hold \\ / : * ? \" < > | ; , = + [ ]";
    struct Case {
        const char* name;
        const char* fault;
    } cases[] = {
        {"PC-A1", nullptr}, {"ABCDEFGHIJKLMNO", nullptr}, {"\x82t\xe9", nullptr},
        {"", empty},        {"ABCDEFGHIJKLMNOP", too_long},
        {"PC A", blank},    {"PC\tA", blank}, {"PC\x1a", blank},
    };
    for (const Case& c : cases) EXPECT_STREQ(namesfile_name_fault(c.name), c.fault) << c.name;
    for (const char* p = "\\/:*?\"<>|;,=+[]"; *p; ++p) {
        const char name[] = {'P', *p, 'C', 0};
        EXPECT_STREQ(namesfile_name_fault(name), refused) << name;
    }
}
