// fuzz_format.cpp: the formatter into bounded buffers, plain and packed formats, held against the C library's snprintf.
//
// The input is split at 0xFF bytes: capacity, format template, then the
// string arguments. The template's text is kept (bit 7 cleared), with '%'
// starting the next conversion that fits the next argument's type (fixed
// order: s d s c s u d s), 0x01 standing for "%%" and 0x02 followed by a
// byte k for the k-th word of the message table, so that words meet each
// other and the conversions. The format is formatted as it is and packed
// the way the compiler packs a literal; both must give snprintf's text of
// the plain format. The buffer has exactly the capacity, so a write past it
// is caught; the result must be false exactly when the text does not fit,
// and then the buffer is empty.
#include <string.h>

#include <memory>

#include "fuzz/fuzz_support.h"
#include "runtime/format.h"
#include "runtime/message.h"

namespace {
int number(const std::string& s, size_t i) {
    unsigned v = 0;
    for (size_t k = 0; k < 4; ++k) v = v << 8 | (i + k < s.size() ? uint8_t(s[i + k]) : 0);
    return int(v);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = fuzz_split(data, size);
    while (parts.size() < 7) parts.emplace_back();
    const std::string& control = parts[0];
    const unsigned cap = 1 + (control.size() >= 2 ? (uint8_t(control[0]) << 8 | uint8_t(control[1])) % 700 : 0);
    const int d1 = number(control, 2), c3 = number(control, 6) & 0xFF, d6 = number(control, 10);
    const unsigned u5 = unsigned(number(control, 14));
    std::string strings[4];
    for (int i = 0; i < 4; ++i) strings[i] = c_text(parts[2 + i]);

    // The template made into a format whose conversions match the arguments.
    static const char types[] = "sdscsuds";
    std::string format;
    const std::string& t = parts[1];
    size_t next = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = char(t[i] & 0x7F);
        if (c == 0) break;
        if (c == 1) {
            format += "%%";
            continue;
        }
        if (c == 2) {
            unsigned k = i + 1 < t.size() ? uint8_t(t[++i]) % message_table.count : 0;
            const char* word = message_words;  // the k-th word, plain
            while (k--) word += strlen(word) + 1;
            format += word;
            continue;
        }
        if (c != '%') {
            format += c;
            continue;
        }
        if (next == sizeof types - 1) continue;
        const uint8_t variant = i + 1 < t.size() ? uint8_t(t[++i]) : 0;
        switch (types[next++]) {
        case 's': format += "%s"; break;
        case 'c': format += "%c"; break;
        case 'd':
        case 'u': {
            const char conversion = types[next - 1];
            switch (variant % 4) {
            case 0: format += std::string("%") + conversion; break;
            case 1: format += std::string("%02") + conversion; break;
            case 2: format += std::string("%0") + char('1' + variant / 4 % 9) + conversion; break;
            default: format += std::string("%") + char('1' + variant / 4 % 9) + conversion; break;
            }
            break;
        }
        }
    }

    const unsigned n = unsigned(format.size());
    std::vector<char> packed(n + 1);
    const unsigned packed_length = message_pack(format.data(), n, packed.data());
    FUZZ_CHECK(packed_length <= n);
    packed[packed_length] = 0;

    static char expected[8192];
    const int length = snprintf(expected, sizeof expected, format.c_str(), strings[0].c_str(), d1,
                                strings[1].c_str(), c3, strings[2].c_str(), u5, d6, strings[3].c_str());
    FUZZ_CHECK(length >= 0 && size_t(length) < sizeof expected);
    for (const char* f : {format.c_str(), static_cast<const char*>(packed.data())}) {
        std::unique_ptr<char[]> dst(new char[cap]);
        memset(dst.get(), 'x', cap);
        const bool ok = text_format_raw(dst.get(), cap, f, strings[0].c_str(), d1, strings[1].c_str(), c3,
                                        strings[2].c_str(), u5, d6, strings[3].c_str());
        FUZZ_CHECK(ok == (unsigned(length) < cap));
        if (ok)
            FUZZ_CHECK(memcmp(dst.get(), expected, size_t(length) + 1) == 0);
        else
            FUZZ_CHECK(dst[0] == 0);
    }
    return 0;
}
