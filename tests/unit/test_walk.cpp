// The walk over files whose lines stand close to the PC's address: it hands over only the lines where the whole address stands, and the lookup finds what reading every line finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include <stdio.h>
#include <stdlib.h>

#include "../support/scratch_dir.h"
#include "namesfile/namesfile.h"
#include "namesfile/walk.h"
#include "runtime/stream.h"

namespace {
// A reader that judges nothing and notes which lines it was handed.
struct CountingReader {
    WalkReader walk;
    std::set<int32_t> lines;
};

bool note_line(WalkReader* walk, char*, unsigned, int32_t line_start, unsigned) {
    reinterpret_cast<CountingReader*>(walk)->lines.insert(line_start);
    return false;
}

std::string hex_pair(std::mt19937& rng, const std::string& avoid) {
    for (;;) {
        char pair[3];
        snprintf(pair, sizeof pair, "%02X", unsigned(rng() % 256));
        if (pair != avoid) return pair;
    }
}

// Lines of a shape, none of them the PC's entry, then the entry on the last line.
std::string shape_file(const std::string& shape, const std::string& address, unsigned count) {
    std::mt19937 rng(3);
    std::string pairs[6];
    for (unsigned k = 0; k < 6; ++k) pairs[k] = address.substr(2 * k, 2);
    std::string text = "# lines close to " + address + "\r\n";
    for (unsigned n = 0; n < count; ++n) {
        std::string line = "PC" + std::to_string(10000 + n) + "\t\t";
        if (shape == "own_digits") {
            line += address.substr(0, 10) + hex_pair(rng, address.substr(10));
        } else if (shape == "five_pairs") {
            for (unsigned k = 0; k < 6; ++k) line += k == n % 6 ? hex_pair(rng, pairs[k]) : pairs[k];
        } else if (shape == "other_orders") {  // a remark of the pairs shuffled, joined as notations join them
            line += "00A0C9000001\t#";
            for (unsigned word = 0; word < 40; ++word) {
                std::string order[6];
                std::copy(pairs, pairs + 6, order);
                do std::shuffle(order, order + 6, rng);
                while (std::equal(order, order + 6, pairs));
                const char* join = word % 4 == 0 ? "-" : word % 4 == 1 ? ":" : word % 4 == 2 ? "." : "";
                line += " " + order[0];
                for (unsigned k = 1; k < 6; ++k) line += join + order[k];
            }
        } else if (shape == "long_lines") {  // longer than the walk's block
            line = "#";
            for (unsigned k = 0; k < 3000; ++k) line += (k ? "-" : "") + pairs[rng() % 6];
        } else {
            ADD_FAILURE() << shape;
        }
        text += line + (n % 7 ? "\r\n" : "\n");
    }
    return text + "NEWPC01\t\t" + address + "\r\n";
}
}  // namespace

TEST(Walk, HandsOverOnlyLinesWhereTheWholeAddressStands) {
    const ScratchDir folder("onbname-walk");
    setenv("ONBNAME_DRIVE_W", folder.path().c_str(), 1);
    setenv("ONBNAME_WALK_BLOCK", "4096", 1);  // lines longer than a block, and many block ends
    struct Case {
        const char* shape;
        const char* address;
    } cases[] = {
        {"own_digits", "000000000000"}, {"own_digits", "0A0A0A0A0A0A"}, {"five_pairs", "00A0C9B92152"},
        {"other_orders", "00A0C9B92152"}, {"long_lines", "00A0C9B92152"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " " + c.address);
        const unsigned lines = 600;
        const std::string text = shape_file(c.shape, c.address, lines);
        std::ofstream(folder.file("names.db"), std::ios::binary) << text;

        Stream* db = stream_open_read("W:\\names.db");
        ASSERT_NE(db, nullptr);
        HardwareAddress address = {};
        std::copy(c.address, c.address + 12, address);
        EntryKey key;
        ASSERT_TRUE(namesfile_address_key(address, key));
        CountingReader reader = {};
        reader.walk.text = key.text;
        reader.walk.length = 12;
        reader.walk.step = 2;
        reader.walk.pairs = 6;
        reader.walk.piece_size = LOOKUP_PIECE_SIZE;
        reader.walk.judge = note_line;
        ASSERT_TRUE(namesfile_walk(db, &reader.walk, nullptr, 0));
        // The entry's line (and the first, a comment that holds the
        // address), and at most a line at each block's end where the bytes
        // end before the address can be told: never one line in ten.
        const size_t blocks = text.size() / 4096 + 1;
        EXPECT_TRUE(reader.lines.count(int32_t(text.rfind("NEWPC01"))));
        EXPECT_LE(reader.lines.size(), std::min<size_t>(2 + blocks, lines / 10));

        ComputerName name;
        const LookupResult found = namesfile_lookup(db, key, name);
        EXPECT_EQ(found.status, LOOKUP_FOUND);
        EXPECT_STREQ(name, "NEWPC01");
        stream_close(db);
    }
    unsetenv("ONBNAME_WALK_BLOCK");
}
