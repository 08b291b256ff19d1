// Far memory on the host platform: blocks apart from each other, the pool's limit, and a copy past a block stopped.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

namespace {
// One test: blocks are never given back, so the order of takes is the test's own.
TEST(FarMemory, BlocksAreApartLimitedAndBounded) {
    // The pool cut below what is asked: none to be had.
    setenv("ONBNAME_FAR_MEMORY", "100", 1);
    EXPECT_EQ(os_far_take(101), 0);
    unsetenv("ONBNAME_FAR_MEMORY");
    EXPECT_EQ(os_far_take(65536), 0);  // one block is at most 65535 bytes

    const OsFar a = os_far_take(300);
    const OsFar b = os_far_take(65535);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_NE(a, b);
    char bytes[300];
    for (unsigned i = 0; i < sizeof bytes; ++i) bytes[i] = char(i * 7);
    os_far_write(a, 0, bytes, sizeof bytes);
    os_far_write(b, 65535 - 4, "tail", 4);  // the block's last bytes
    os_far_write(b, 0, "head", 4);
    char back[300] = {};
    os_far_read(a, 0, back, sizeof back);
    EXPECT_EQ(memcmp(back, bytes, sizeof bytes), 0);
    // A piece from inside, and b's bytes where a's end.
    os_far_read(a, 100, back, 5);
    EXPECT_EQ(memcmp(back, bytes + 100, 5), 0);
    os_far_read(b, 0, back, 4);
    EXPECT_EQ(memcmp(back, "head", 4), 0);
    os_far_read(b, 65535 - 4, back, 4);
    EXPECT_EQ(memcmp(back, "tail", 4), 0);

    // The pool is 128 KiB: a third large block is not to be had.
    EXPECT_EQ(os_far_take(65535), 0);
    // A copy that passes its block's end is the program's fault: the process stops.
    EXPECT_DEATH(os_far_read(a, 299, back, 2), "outside block");
    EXPECT_DEATH(os_far_write(b, 65535, "x", 1), "outside block");
}
}  // namespace
