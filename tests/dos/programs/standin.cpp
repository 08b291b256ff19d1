// standin.cpp: the log and the byte-exact copies that the DOS stand-ins share.
#include "standin.h"

#include "platform/platform.h"
#include "runtime/exit.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
char copy_buffer[512];
// Filled twice in standin_walk_memory, so a label must not point into it; net formats its label in
// a buffer of its own.
char walk_command[124];
}  // namespace

void standin_record(const char* who, int argc, char** argv) {
    Stream* log = stream_open_append(STANDIN_LOG);
    if (!log) log = stream_create(STANDIN_LOG);
    if (!log) return;
    stream_printf(log, "%s:", who);
    // Starts at 1 to leave out the program's name; an empty argument still adds its blank, so an
    // empty password shows as two blanks in a row.
    for (int i = 1; i < argc; ++i) stream_printf(log, " %s", argv[i]);
    stream_print(log, "\n");
    stream_close(log);
}

namespace {
// A file of 1300 bytes goes out as 512, 512 and 276: each write takes the count just read, not the
// buffer's size.
void copy_handle(int from, int to) {
    int n;
    while ((n = os_read(from, copy_buffer, sizeof copy_buffer)) > 0) os_write(to, copy_buffer, unsigned(n));
}
}  // namespace

bool standin_copy_to(const char* path, int handle) {
    int from = os_open_read(path);
    if (from < 0) return false;
    copy_handle(from, handle);
    os_close(from);
    return true;
}

// The source is opened first, so a missing one leaves the target as it was.
bool standin_copy_file(const char* from, const char* to) {
    int source = os_open_read(from);
    if (source < 0) return false;
    int target = os_create(to);
    if (target >= 0) {
        copy_handle(source, target);
        os_close(target);
    }
    os_close(source);
    return target >= 0;
}

bool standin_equal_nocase(const char* a, const char* b) {
    while (*a && text_upper(*a) == text_upper(*b)) ++a, ++b;
    // Decides both ways the loop can stop: "use" against "USER" stops at the end of a and compares
    // 0 with R, so a mere prefix is not equal.
    return text_upper(*a) == text_upper(*b);
}

void standin_exit(int status) { program_exit(status); }

void standin_walk_memory(const char* label) {
    const char* interpreter = os_getenv("COMSPEC");
    if (interpreter && os_get_attributes("C:\\MEMWALK.COM") >= 0 &&
        text_format(walk_command, "C:\\MEMWALK.COM C:\\MEMWALK.LOG %s", label))
        os_run_interpreter(interpreter, walk_command);
    if (interpreter && os_get_attributes("C:\\HOLD.COM") >= 0 && text_format(walk_command, "C:\\HOLD.COM %s", label))
        os_run_interpreter(interpreter, walk_command);
}
