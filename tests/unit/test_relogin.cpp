// Re-login input: the masked password's key handling and echo, and which credentials are refused.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "../support/scratch_dir.h"
#include "relogin/relogin.h"

namespace {
// Runs read_password with the keys on standard input and standard error
// caught; returns the echo, and the text and count through the arguments.
std::string type_password(const std::string& keys, std::string* text, unsigned* typed) {
    const ScratchDir dir("onbname-password");
    int in = open(dir.file("keys").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    int err = open(dir.file("echo").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(write(in, keys.data(), keys.size()), ssize_t(keys.size()));
    lseek(in, 0, SEEK_SET);
    int saved_in = dup(0), saved_err = dup(2);
    dup2(in, 0);
    dup2(err, 2);
    Credential secret;
    *typed = read_password(secret);
    dup2(saved_in, 0);
    dup2(saved_err, 2);
    close(saved_in), close(saved_err);
    *text = secret;
    std::string echo(256, 0);
    echo.resize(size_t(pread(err, &echo[0], echo.size(), 0)));
    close(in), close(err);
    return echo;
}
}  // namespace

TEST(ReadPassword, KeysEditTheTextAndEchoMasked) {
    const std::string prompt = "Password: ";
    struct Case {
        std::string keys, text, echo;
        unsigned typed;
    } cases[] = {
        {"abc\b\r", "ab", "***\b \b\r\n", 2},
        {"\b\bx\r", "x", "*\r\n", 1},                              // nothing to take back at the start
        {"\r", "", "\r\n", 0},
        {"pw\nrest", "pw", "**\r\n", 2},                           // a line feed ends it as Enter does
        {std::string("\x03" "a\r", 3), "\x03" "a", "**\r\n", 2},   // Ctrl-C is a key like any other
        {std::string("a\0;\r", 4), "a", "***\r\n", 3},             // F1: both codes kept, the text ends at 0
        {"ab", "ab", "**\r\n", 2},                                 // the end of input ends it too
    };
    for (const Case& c : cases) {
        std::string text;
        unsigned typed;
        EXPECT_EQ(type_password(c.keys, &text, &typed), prompt + c.echo) << c.keys;
        EXPECT_EQ(text, c.text) << c.keys;
        EXPECT_EQ(typed, c.typed) << c.keys;
    }
}

TEST(ReadPassword, KeysPastTheBufferAreCountedNotStored) {
    std::string text;
    unsigned typed;
    std::string echo = type_password(std::string(33, 'k') + "\r", &text, &typed);
    EXPECT_EQ(typed, 33u);
    EXPECT_EQ(text, std::string(31, 'k'));
    EXPECT_EQ(echo, "Password: " + std::string(33, '*') + "\r\n");
    // Taken back under the limit, the first 31 keys are the password.
    type_password(std::string(32, 'k') + "\b\r", &text, &typed);
    EXPECT_EQ(typed, 31u);
    EXPECT_EQ(text, std::string(31, 'k'));
    EXPECT_EQ(credential_fault(text.c_str(), typed), nullptr);
}

TEST(CredentialFault, RefusesWhatWouldChangeTheLogonCommand) {
    struct Case {
        std::string text;
        const char* fault;
    } cases[] = {
        {"", nullptr},
        {"Admin-1$.x", nullptr},
        {std::string(31, 'a'), nullptr},
        {"caf\xe9", nullptr},                                   // 128..255 are text in DOS
        {std::string(32, 'a'), "is longer than 31 characters"},
        {"two words", "holds a blank"},
        {"a>b", "holds <, > or |"},
        {"<a", "holds <, > or |"},
        {"a|b", "holds <, > or |"},
        {"a\tb", "holds a control character"},
        {std::string("a\0b", 3), "holds a control character"},  // an extended key's zero
        {"\x7f", "holds a control character"},
    };
    for (const Case& c : cases) {
        const char* fault = credential_fault(c.text.data(), unsigned(c.text.size()));
        EXPECT_STREQ(fault, c.fault) << c.text;
    }
}
