// sysconfig.h: applying the settled name: the registry script and the environment batch file.
#pragma once

#include "platform/platform.h"
#include "state/state.h"

// Refuses, before anything is written, a name that must not be applied: an
// empty one, or one holding <, > or | (a redirection or a pipe once the
// batch file runs); and a workgroup that breaks a computer name's rules.
// Ends the run through pause_and_exit.
void check_values_to_apply(const ComputerName& name, const Workgroup& group);

// Gives the PC its name, as the run's last act: writes the REGEDIT4 script
// temp_dir\onbname.reg (with the workgroup and the description beside the
// name when they are given), says "Changing computername to", has the
// Registry Editor import the script and deletes it, then writes
// temp_dir\onbname.bat with SET CHN and SET HWA (and SET WORKGROUP when
// one is given), and ends with status 0. A script or batch file that cannot
// be created or written whole, or an import that could not be run at all,
// ends the run with a sentence that says so, then as pause_and_exit does
// (no batch file is left of this run).
[[noreturn]] void apply_computer_name(const ComputerName& name, const HardwareAddress& address,
                                      const Workgroup& group, const Description& remark,
                                      const TempDir& temp);

// temp_dir\file, and the Registry Editor's command line for the script.
// False (the text left empty) when it does not fit; with TEMP within its
// limit both always fit, and the line is never too long to run.
enum : unsigned { REGEDIT_COMMAND_SIZE = TEMP_DIR_SIZE + 32 };  // room for every temp_dir
bool form_output_path(char (&path)[OS_PATH_MAX], const TempDir& temp, const char* file);
bool form_regedit_command(char (&command)[REGEDIT_COMMAND_SIZE], const TempDir& temp);
