// fuzz_report.cpp: the network report parser, held against a plain reading of the rule.
//
// The input is the report file. The last line (piece of 2047 characters)
// that holds two backslashes decides: the text behind the first pair up to
// white space, taken when it is empty or a hardware address in one of the
// notations, and otherwise refused with the address empty.
#include "fuzz/fuzz_support.h"
#include "identity/identity.h"
#include "runtime/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Stream* report = stream_open_read(fuzz_file(data, size));
    FUZZ_CHECK(report);
    HardwareAddress address = {};
    int32_t refused = -1;
    const bool fits = read_report_address(report, address, &refused);
    stream_close(report);

    std::string expected;
    bool expected_fits = true;
    for (const std::string& piece : text_pieces(text_mode(data, size), 2048)) {
        const std::string line = c_text(piece);
        const size_t pair = line.find("\\\\");
        if (pair == std::string::npos) continue;
        size_t end = pair + 2;
        while (end < line.size() && !model_space(line[end])) ++end;
        expected = line.substr(pair + 2, end - pair - 2);
        expected_fits = expected.empty() || !model_address_digits(expected).empty();
        if (!expected_fits) expected.clear();
    }
    FUZZ_CHECK(fits == expected_fits);
    FUZZ_CHECK(expected == address);
    return 0;
}
