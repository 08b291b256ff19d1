// sysconfig.cpp: the REGEDIT4 script that gives the PC its name, and the batch file that carries CHN and HWA.
#include "sysconfig/sysconfig.h"

#include "console/console.h"
#include "main/buffers.h"
#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
char output_path[OS_PATH_MAX];
// Room for every temp_dir: a line too long to run is run_command's to refuse.
char regedit_command[TEMP_DIR_SIZE + 32];
// Each byte of the name at most doubled by its escape.
char escaped_name[2 * COMPUTER_NAME_SIZE];

// output_path := temp_dir\file; a path that does not fit is refused.
void form_output_path(const char* what, const char* file) {
    if (text_format(output_path, "%s\\%s", temp_dir, file)) return;
    stream_printf(stream_err, "TEMP is too long for %s %s\\%s (at most %u characters).\n", what, temp_dir, file,
                  OS_PATH_MAX - 1);
    pause_and_exit();
}

Stream* create_output(const char* what, const char* file) {
    form_output_path(what, file);
    Stream* s = stream_create(output_path);
    if (!s) {
        stream_printf(stream_err, "Can't open %s (write mode)\n", output_path);
        pause_and_exit();
    }
    return s;
}

// The Registry Editor reads a REGEDIT4 string with escapes: a bare backslash
// starts one and a bare double quote spoils the whole value line, so both
// get a backslash in front. Every other byte goes as it is.
void escape_name() {
    unsigned n = 0;
    for (unsigned i = 0; i + 1 < COMPUTER_NAME_SIZE && computer_name[i]; ++i) {
        char c = computer_name[i];
        if (c == '\\' || c == '"') escaped_name[n++] = '\\';
        escaped_name[n++] = c;
    }
    escaped_name[n] = 0;
}

}  // namespace

void check_values_to_apply() {
    if (!computer_name[0]) {
        // Reached when HWCHN asks for the hardware address and none was found.
        stream_print(stream_err,
                     "The computer name is empty (HWCHN=1 and no hardware address was found). "
                     "Nothing is changed.\n");
        pause_and_exit();
    }
    refuse_redirection("computer name", computer_name);
    refuse_redirection("hardware address", hardware_address);
}

void write_registry_script() {
    Stream* script = create_output("the registry script", "onbname.reg");
    escape_name();
    stream_print(script, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\VNETSUP]\n");
    stream_printf(script, "\"ComputerName\"=\"%s\"\n", escaped_name);
    stream_print(script, "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName]\n");
    stream_printf(script, "\"ComputerName\"=\"%s\"\n\n", escaped_name);
    stream_close(script);  // complete before the Registry Editor sees it

    text_format(regedit_command, "regedit %s\\onbname.reg > NUL", temp_dir);
    stream_printf(stream_out, "Changing computername to %s\n", computer_name);
    run_command(regedit_command);
    os_delete(output_path);
}

void write_env_batch() {
    Stream* batch = create_output("the batch file", "onbname.bat");
    stream_printf(batch, "SET CHN=%s\n", computer_name);
    stream_printf(batch, "SET HWA=%s\n", hardware_address);
    stream_close(batch);
}
