// fuzz_support.h: what the fuzz targets share: the input as a file, a plain model of DOS text-mode reading, checks.
#pragma once

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

// Fails the run loudly: libFuzzer saves the input that got here.
#define FUZZ_CHECK(condition)                                                      \
    do {                                                                           \
        if (!(condition)) {                                                        \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            abort();                                                               \
        }                                                                          \
    } while (0)

// The input as the content of one file of this process (in memory when
// /dev/shm exists), so the program's own streams can read it. The path has
// no drive letter: the host platform takes it as a host path.
inline const char* fuzz_file(const uint8_t* data, size_t size) {
    static std::string path;
    static int fd = -1;
    if (fd < 0) {
        const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path = std::string(folder) + "/onbname-fuzz-" + std::to_string(getpid());
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        FUZZ_CHECK(fd >= 0);
        atexit([] { unlink(path.c_str()); });
    }
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(pwrite(fd, data, size, 0) == ssize_t(size));
    return path.c_str();
}

// What a DOS text-mode reader yields from raw bytes: every carriage return
// dropped, nothing from the first Ctrl-Z on.
inline std::string text_mode(const uint8_t* data, size_t size) {
    std::string text;
    for (size_t i = 0; i < size && data[i] != 26; ++i)
        if (data[i] != '\r') text += char(data[i]);
    return text;
}

// The bytes of a names database after the byte order mark (EF BB BF) an
// editor may put at its very start, which is no part of the first line:
// *mark gets its length, 0 or 3.
inline const uint8_t* names_data(const uint8_t* data, size_t* size, size_t* mark) {
    *mark = *size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
    *size -= *mark;
    return data + *mark;
}

// Where the data of a names database ends, as a plain pass over its bytes
// finds it: the first Ctrl-Z or the end, whether anything but Ctrl-Z stands
// behind that, whether the last byte of the data is no line feed, and where
// the last line of the data starts.
struct ModelDataEnd {
    bool hidden_data;
    bool needs_break;
    size_t at;
    size_t last_line;
};
inline ModelDataEnd model_data_end(const uint8_t* data, size_t size) {
    size_t mark;
    const uint8_t* text = names_data(data, &size, &mark);
    size_t at = 0;
    while (at < size && text[at] != 26) ++at;
    ModelDataEnd end = {false, at > 0 && text[at - 1] != '\n', mark + at, mark};
    for (size_t i = at; i < size; ++i) end.hidden_data = end.hidden_data || text[i] != 26;
    for (size_t i = 0; i < at; ++i)
        if (text[i] == '\n') end.last_line = mark + i + 1;
    return end;
}

// Makes the walk over the names database read in blocks of one of these
// sizes (the host platform's ONBNAME_WALK_BLOCK; 0: none, the line buffer
// instead), taken by the input's bytes, so that block ends fall everywhere.
inline void fuzz_walk_block(const uint8_t* data, size_t size, const std::vector<unsigned>& sizes) {
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i) sum = sum * 31 + data[i];
    setenv("ONBNAME_WALK_BLOCK", std::to_string(sizes[sum % sizes.size()]).c_str(), 1);
}

// The pieces a reader with a buffer of cap bytes gets: at most cap-1
// characters each, a piece ending after its line feed.
inline std::vector<std::string> text_pieces(const std::string& text, size_t cap) {
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && end - at < cap - 1) {
            if (text[end++] == '\n') break;
        }
        pieces.push_back(text.substr(at, end - at));
        at = end;
    }
    return pieces;
}

inline bool model_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
inline char model_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// The joined notations of an address's 12 digits: six pairs joined by '-'
// or ':', three groups of four joined by '.' or '-'.
inline std::vector<std::string> model_joined_forms(const std::string& digits) {
    std::vector<std::string> forms(4);
    for (int k = 0; k < 6; ++k) {
        forms[0] += (k ? "-" : "") + digits.substr(2 * k, 2);
        forms[1] += (k ? ":" : "") + digits.substr(2 * k, 2);
    }
    for (int k = 0; k < 3; ++k) {
        forms[2] += (k ? "." : "") + digits.substr(4 * k, 4);
        forms[3] += (k ? "-" : "") + digits.substr(4 * k, 4);
    }
    return forms;
}

// The 12 digits of an address in one of the notations (bare, or joined),
// upper-cased, or "".
inline std::string model_address_digits(const std::string& text) {
    std::string digits, upper;
    for (char c : text) {
        upper += model_upper(c);
        if (model_hex(c)) digits += model_upper(c);
    }
    if (digits.size() != 12) return "";
    if (upper == digits) return digits;
    for (const std::string& form : model_joined_forms(digits))
        if (upper == form) return digits;
    return "";
}

// The input cut at every 0xFF byte: the values a target takes from one input.
inline std::vector<std::string> fuzz_split(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF)
            parts.emplace_back();
        else
            parts.back() += char(data[i]);
    }
    return parts;
}

inline bool model_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
// Whether name is a numbered name: the prefix as given, then the number in
// decimal with at least two digits (a leading zero below 10), nothing more.
inline bool is_numbered_name(const char* name, const char* prefix, unsigned number) {
    const size_t length = strlen(prefix);
    if (strncmp(name, prefix, length) != 0) return false;
    const char* digits = name + length;
    unsigned value = 0, count = 0;
    for (; digits[count] >= '0' && digits[count] <= '9'; ++count) value = value * 10 + unsigned(digits[count] - '0');
    return digits[count] == 0 && value == number && count == (number < 100 ? 2u : 3u);
}

// A piece as the program's texts see it: up to its first NUL byte.
inline std::string c_text(const std::string& piece) { return piece.substr(0, piece.find('\0')); }
