// names.cpp: what a computer name may hold to be a NetBIOS name.
#include "namesfile/namesfile.h"
#include "platform/platform.h"
#include "runtime/text.h"

// A NetBIOS computer name: 1 to 15 characters, no blank or control
// character, none of the characters Windows refuses in a computer name.
const char namesfile_name_too_long[] = "A computer name has at most 15 characters";
const char namesfile_name_control[] = "A computer name cannot hold a blank or a control character";

const char* namesfile_name_fault(const char* name) {
    enum : unsigned { NETBIOS_NAME_MAX = 15 };
    if (!name[0]) return "A computer name cannot be empty";
    if (text_length(name) > NETBIOS_NAME_MAX) return namesfile_name_too_long;
    return namesfile_name_chars_fault(name);
}

const char* namesfile_name_chars_fault(const char* name) {
    if (name[0] == '#') return "A computer name cannot begin with #, which makes its line a comment";
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c <= ' ' || c == 127) return namesfile_name_control;
        for (const char* bad = "\\/:*?\"<>|;,=+[]"; *bad; ++bad)
            if (*p == *bad) return "A computer name cannot hold \\ / : * ? \" < > | ; , = + [ ]";
    }
    return nullptr;
}

bool namesfile_strict_names() {
    const char* strict = os_getenv("CHNSTRICT");
    return strict && text_equal(strict, "1");
}
