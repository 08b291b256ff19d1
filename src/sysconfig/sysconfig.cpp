// sysconfig.cpp: the REGEDIT4 script that gives the PC its name, and the batch file that carries CHN and HWA.
#include "sysconfig/sysconfig.h"

#include <stddef.h>

#include "console/console.h"
#include "namesfile/namesfile.h"
#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
// What follows the reason when the import could not be run.
const char NAME_NOT_CHANGED[] = ". The computer name was not changed.\n";

// TEMP's limit keeps every path and the Registry Editor's line in bounds.
static_assert(TEMP_DIR_SIZE - 1 + sizeof "\\onbname.reg" <= OS_PATH_MAX, "the paths always fit");
static_assert(TEMP_DIR_SIZE - 1 + sizeof "regedit \\onbname.reg > NUL" - 1 <= OS_COMMAND_MAX, "the line always runs");

// Each byte of a name, an address, a workgroup or a description at most
// doubled by its escape.
using Escaped = char[2 * DESCRIPTION_SIZE];
static_assert(HARDWARE_ADDRESS_SIZE <= DESCRIPTION_SIZE && COMPUTER_NAME_SIZE <= DESCRIPTION_SIZE,
              "every value fits where a description does");

// Everything the last act needs, formed in the line buffer: once the name
// is settled no stage reads long text any more.
struct LastActTexts {
    char script[OS_PATH_MAX];
    char batch[OS_PATH_MAX];
    char command[REGEDIT_COMMAND_SIZE];
    Escaped name;
    Escaped address;
    Escaped settings[2];  // the workgroup and the description
    char batch_bytes[sizeof "SET CHN=\nSET HWA=\nSET WORKGROUP=\n" + 2 * COMPUTER_NAME_SIZE + 2 * HARDWARE_ADDRESS_SIZE +
                     2 * WORKGROUP_SIZE];
    NotRunHead not_started;
    char not_created[sizeof "Can't open  (write mode)\n" + OS_PATH_MAX];
    char not_written[100 + OS_PATH_MAX];
};
static_assert(sizeof(LastActTexts) <= LINE_BUFFER_SIZE, "the line buffer holds them");

// The place of one of them, known at link time.
constexpr char* last_text(size_t offset) { return line_buffer + offset; }
#define LAST_TEXT(field) last_text(offsetof(LastActTexts, field))

// The act itself; only the interpreter is known at run time.
OsLastAct last_act = {nullptr,
                      LAST_TEXT(command),
                      LAST_TEXT(script),
                      LAST_TEXT(not_started),
                      NAME_NOT_CHANGED,
                      LAST_TEXT(batch),
                      LAST_TEXT(batch_bytes),
                      LAST_TEXT(not_created),
                      LAST_TEXT(not_written),
                      pause_prompt,
                      255};
static_assert(sizeof(LastActTexts::not_written) <= OS_LAST_TEXT_MAX && sizeof(NotRunHead) <= OS_LAST_TEXT_MAX &&
                  sizeof(LastActTexts::batch_bytes) <= OS_LAST_TEXT_MAX,
              "the last act takes every text whole");

// Copies text into dst with lead in front of each byte that needs it.
// The Registry Editor reads a REGEDIT4 string with escapes (lead '\\'): a
// bare backslash starts one and a bare double quote spoils the whole value
// line. A batch file that is CALLed (lead '%') reads "%%" as one '%', and
// "%1" or "%PATH%" as a value of its own, so its steps would see another
// name than the registry got. Every other byte goes as it is.
void escape(Escaped& dst, const char* text, char lead) {
    unsigned n = 0;
    for (unsigned i = 0; i + 1 < DESCRIPTION_SIZE && text[i]; ++i) {
        const char c = text[i];
        if (c == lead || (lead == '\\' && c == '"')) dst[n++] = lead;
        dst[n++] = c;
    }
    dst[n] = 0;
}

// The script, written and closed before the Registry Editor sees it. One
// that could not be written whole is deleted and never imported. The
// workgroup and the description stand beside the first name, each only
// when given.
void write_registry_script(const char* path, const LastActTexts& t) {
    Stream* script = stream_create(path);
    if (!script) fail_to_create_in_temp(path);
    stream_printf(script,
                  "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\VNETSUP]\n"
                  "\"ComputerName\"=\"%s\"\n",
                  t.name);
    for (unsigned i = 0; i < 2; ++i)
        if (t.settings[i][0]) stream_printf(script, "\"%s\"=\"%s\"\n", i ? "Comment" : "Workgroup", t.settings[i]);
    stream_printf(script,
                  "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName]\n"
                  "\"ComputerName\"=\"%s\"\n\n",
                  t.name);
    if (!stream_close(script)) {
        os_delete(path);
        fail_and_exit("Error while writing to %s: the computer name was not changed.\n", path);
    }
}

// Whether the interpreter would find the Registry Editor, as it looks for a
// command: in the current folder, then in each folder of PATH, REGEDIT.COM
// before REGEDIT.EXE. One it cannot find says only "Bad command or file
// name" (or nothing), and gives back no status to tell that by. The line
// buffer holds each try: the last act's texts are formed after this.
bool regedit_found() {
    const char* next = os_getenv("PATH");
    const char* folder = "";  // the current folder
    for (;;) {
        char* p = line_buffer;
        while (*folder && *folder != ';' && p < line_buffer + OS_PATH_MAX - sizeof "\\REGEDIT.COM") *p++ = *folder++;
        if (p > line_buffer && p[-1] != '\\' && p[-1] != ':') *p++ = '\\';
        char* const name = p;
        for (const char* c = "REGEDIT.COM"; (*p++ = *c++) != 0;) {
        }
        for (unsigned tries = 2; tries--;) {
            const int attributes = os_get_attributes(line_buffer);
            if (attributes >= 0 && !(attributes & 0x10)) return true;
            text_copy_raw(name + 8, 4, "EXE", 3);
        }
        while (*folder && *folder != ';') ++folder;  // what did not fit
        if (*folder) {
            ++folder;
        } else if (next) {
            folder = next;
            next = nullptr;
        } else {
            return false;
        }
    }
}
}  // namespace

bool form_output_path(char (&path)[OS_PATH_MAX], const TempDir& temp, const char* file) {
    return text_format(path, "%s\\%s", temp, file);
}

bool form_regedit_command(char (&command)[REGEDIT_COMMAND_SIZE], const TempDir& temp) {
    return text_format(command, "regedit %s\\onbname.reg > NUL", temp);
}

OS_TRANSIENT_STAGE void check_values_to_apply(const ComputerName& name, const Workgroup& group) {
    // The lab's workgroup; an entry's was checked with its line.
    if (const char* fault = group[0] ? namesfile_name_fault(group) : nullptr) {
        fail_and_exit("WORKGROUP=%s: %s. Nothing is changed.\n", group, fault);
    }
    if (!name[0]) {
        // Reached when HWCHN asks for the hardware address and none was found.
        fail_and_exit("The computer name is empty (HWCHN=1 and no hardware address was found). "
                      "Nothing is changed.\n");
    }
    // The address is one in a notation, the boot takes no other; a name
    // from CHN is taken as set.
    refuse_redirection("computer name", name);
}

OS_TRANSIENT_STAGE void apply_computer_name(const ComputerName& name, const HardwareAddress& address, const Workgroup& group,
                         const Description& remark, const TempDir& temp) {
    if (!regedit_found()) {
        fail_and_exit("REGEDIT is not in the current folder or on the PATH: the computer name was not changed.\n");
    }
    LastActTexts& t = *reinterpret_cast<LastActTexts*>(line_buffer);
    form_output_path(t.script, temp, "onbname.reg");
    escape(t.name, name, '\\');
    escape(t.settings[0], group, '\\');
    escape(t.settings[1], remark, '\\');
    write_registry_script(t.script, t);

    // The batch file's bytes and the sentences of its failures are ready
    // before the import: nothing but the last act runs after it.
    form_output_path(t.batch, temp, "onbname.bat");
    escape(t.name, name, '%');
    escape(t.address, address, '%');
    escape(t.settings[0], group, '%');
    text_format(t.batch_bytes, "SET CHN=%s\nSET HWA=%s\n%s%s%s", t.name, t.address,
                group[0] ? "SET WORKGROUP=" : "", t.settings[0], group[0] ? "\n" : "");
    text_format(t.not_created, "Can't open %s (write mode)\n", t.batch);
    text_format(t.not_written, "Error while writing to %s: the file was removed, so CHN and HWA are not set.\n",
                t.batch);

    form_regedit_command(t.command, temp);
    stream_printf(stream_out, "Changing computername to %s\n", name);
    // An import that never started must not pass for a name change: no
    // batch file, and the operator is told. (An interpreter that starts but
    // cannot load the Registry Editor gives back no status to tell that by.)
    const char* interpreter = command_interpreter(t.command);
    if (!interpreter) {
        os_delete(t.script);
        report_not_run(t.command, NAME_NOT_CHANGED);
        pause_and_exit();
    }
    form_not_run_head(t.not_started, t.command);
    stream_flush_all();
    stream_close_files();
    last_act.interpreter = interpreter;
    os_run_last(last_act);
}
