// sysconfig.cpp: the REGEDIT4 script that gives the PC its name, and the batch file that carries CHN and HWA.
#include "sysconfig/sysconfig.h"

#include "console/console.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
char output_path[OS_PATH_MAX];
char regedit_command[REGEDIT_COMMAND_SIZE];
// Each byte of a name or address at most doubled by its escape.
char escaped[2 * COMPUTER_NAME_SIZE];

// TEMP's limit keeps every path and the Registry Editor's line in bounds.
static_assert(TEMP_DIR_SIZE - 1 + sizeof "\\onbname.reg" <= OS_PATH_MAX, "the paths always fit");
static_assert(TEMP_DIR_SIZE - 1 + sizeof "regedit \\onbname.reg > NUL" - 1 <= OS_COMMAND_MAX, "the line always runs");

Stream* create_output(const TempDir& temp, const char* file) {
    form_output_path(output_path, temp, file);
    Stream* s = stream_create(output_path);
    if (!s) fail_to_create_in_temp(output_path);
    return s;
}

// Copies text into escaped with lead in front of each byte that needs it.
// The Registry Editor reads a REGEDIT4 string with escapes (lead '\\'): a
// bare backslash starts one and a bare double quote spoils the whole value
// line. A batch file that is CALLed (lead '%') reads "%%" as one '%', and
// "%1" or "%PATH%" as a value of its own, so its steps would see another
// name than the registry got. Every other byte goes as it is.
void escape(const char* text, char lead) {
    unsigned n = 0;
    for (unsigned i = 0; i + 1 < COMPUTER_NAME_SIZE && text[i]; ++i) {
        const char c = text[i];
        if (c == lead || (lead == '\\' && c == '"')) escaped[n++] = lead;
        escaped[n++] = c;
    }
    escaped[n] = 0;
}

}  // namespace

bool form_output_path(char (&path)[OS_PATH_MAX], const TempDir& temp, const char* file) {
    return text_format(path, "%s\\%s", temp, file);
}

bool form_regedit_command(char (&command)[REGEDIT_COMMAND_SIZE], const TempDir& temp) {
    return text_format(command, "regedit %s\\onbname.reg > NUL", temp);
}

void check_values_to_apply(const ComputerName& name) {
    if (!name[0]) {
        // Reached when HWCHN asks for the hardware address and none was found.
        fail_and_exit("The computer name is empty (HWCHN=1 and no hardware address was found). "
                      "Nothing is changed.\n");
    }
    // The address is one in a notation, the boot takes no other; a name
    // from CHN is taken as set.
    refuse_redirection("computer name", name);
}

void write_registry_script(const ComputerName& name, const TempDir& temp) {
    Stream* script = create_output(temp, "onbname.reg");
    escape(name, '\\');
    stream_printf(script,
                  "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\VNETSUP]\n"
                  "\"ComputerName\"=\"%s\"\n"
                  "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName]\n"
                  "\"ComputerName\"=\"%s\"\n\n",
                  escaped, escaped);
    stream_close(script);  // complete before the Registry Editor sees it

    form_regedit_command(regedit_command, temp);
    stream_printf(stream_out, "Changing computername to %s\n", name);
    const int ran = run_command(regedit_command);
    os_delete(output_path);
    // An import that never started must not pass for a name change: no
    // batch file, and the operator is told. (An interpreter that starts but
    // cannot load the Registry Editor gives back no status to tell that by.)
    if (ran < 0) {
        report_not_run(regedit_command, " The computer name was not changed.");
        pause_and_exit();
    }
}

void write_env_batch(const ComputerName& name, const HardwareAddress& address, const TempDir& temp) {
    Stream* batch = create_output(temp, "onbname.bat");
    escape(name, '%');
    stream_printf(batch, "SET CHN=%s\n", escaped);
    escape(address, '%');
    stream_printf(batch, "SET HWA=%s\n", escaped);
    stream_close(batch);
}
