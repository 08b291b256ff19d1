// environment.cpp: environment look-ups that copy a value whole or refuse it.
#include "console/console.h"

#include "platform/platform.h"
#include "runtime/text.h"

void refuse_long_env(const char* name, unsigned max) {
    fail_and_exit("Environment variable %s is too long (at most %u characters).\n", name, max);
}

// cap counts the closing NUL: a 64-byte buffer takes 63 characters, and 63 is the limit the
// refusal names. An unset variable is copied as an empty text, so callers cannot tell it from an
// empty one.
void optional_env_raw(const char* name, char* dst, unsigned cap) {
    const char* value = os_getenv(name);
    if (!value) value = "";
    if (!text_copy_raw(dst, cap, value, text_length(value))) refuse_long_env(name, cap - 1);
}

void require_env_raw(const char* name, char* dst, unsigned cap) {
    optional_env_raw(name, dst, cap);
    if (!dst[0]) {
        fail_and_exit("Environment variable %s not set.\n", name);
    }
}
