// fuzz_stream.cpp: the DOS text-mode reader: pieces and lines of any size, CR, Ctrl-Z, NUL bytes.
//
// The input's first byte picks how many of the next bytes steer the reads;
// each steering byte asks for a piece (plain or upper-cased) or a line and
// its buffer size; the rest is the file. Every read is checked against the
// plain model (carriage returns dropped, the end at the first Ctrl-Z), in a
// buffer of exactly its size so a write past it is caught.
#include <string.h>

#include <memory>

#include "fuzz/fuzz_support.h"
#include "runtime/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t steps = data[0] % 32 + 1;
    if (size < 1 + steps) return 0;
    const uint8_t* steer = data + 1;
    const uint8_t* file = data + 1 + steps;
    const size_t file_size = size - 1 - steps;

    Stream* s = stream_open_read(fuzz_file(file, file_size));
    FUZZ_CHECK(s);
    const std::string text = text_mode(file, file_size);
    size_t at = 0;
    // Steering runs round until the file has been read to its end twice over;
    // every read before the end takes at least one character.
    for (size_t i = 0, ends = 0; ends < 2 && i < text.size() + 4; ++i) {
        const uint8_t b = steer[i % steps];
        // A line: bits 0-6 give the size. A piece: bit 6 asks for upper
        // case, bits 0-5 give the size (the larger ones past a 2 KiB block).
        const unsigned size_bits = b & 0x80 ? b & 0x7F : b & 0x3F;
        const unsigned cap = size_bits < 2 ? 2u + size_bits : size_bits * (size_bits > 50 ? 40u : 1u);
        const bool upper = !(b & 0x80) && (b & 0x40);
        std::unique_ptr<char[]> buffer(new char[cap]);
        memset(buffer.get(), 'x', cap);
        if (at == text.size()) ++ends;
        if (b & 0x80) {
            const size_t line_end = text.find('\n', at);
            const size_t stop = line_end == std::string::npos ? text.size() : line_end;
            const LineResult got = stream_read_line(s, buffer.get(), cap);
            if (at == text.size()) {
                FUZZ_CHECK(got == LINE_END && buffer[0] == 0);
                continue;
            }
            const std::string line = text.substr(at, stop - at);
            at = line_end == std::string::npos ? text.size() : line_end + 1;
            if (line.size() < cap) {
                FUZZ_CHECK(got == LINE_OK);
                FUZZ_CHECK(memcmp(buffer.get(), line.c_str(), line.size() + 1) == 0);
            } else {
                FUZZ_CHECK(got == LINE_TOO_LONG && buffer[0] == 0);
            }
        } else {
            size_t end = at;
            while (end < text.size() && end - at < cap - 1) {
                if (text[end++] == '\n') break;
            }
            const unsigned n = stream_read_piece(s, buffer.get(), cap, upper);
            FUZZ_CHECK(n == end - at);
            std::string expected = text.substr(at, n);
            if (upper)
                for (char& c : expected) c = model_upper(c);
            FUZZ_CHECK(memcmp(buffer.get(), expected.data(), n) == 0 && buffer[n] == 0);
            at = end;
        }
    }
    FUZZ_CHECK(at == text.size());
    stream_close(s);
    return 0;
}
