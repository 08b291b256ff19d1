// error_text.cpp: the system's text for a DOS error code, as the C library of a DOS program words it.
#include "platform/platform.h"

const char* os_error_text(int code) {
    switch (code) {
    case OS_ERR_FILE_NOT_FOUND:
    case OS_ERR_PATH_NOT_FOUND: return "No such file or directory";
    case OS_ERR_TOO_MANY_FILES: return "Too many open files";
    case OS_ERR_ACCESS_DENIED: return "Permission denied";
    case OS_ERR_INVALID_HANDLE: return "Bad file number";
    case OS_ERR_NO_MEMORY: return "Not enough memory";
    case OS_ERR_DISK_FULL: return "No space left on device";
    default: return "Unknown error";
    }
}
