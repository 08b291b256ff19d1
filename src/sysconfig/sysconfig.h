// sysconfig.h: applying the settled name: the registry script and the environment batch file.
#pragma once

// Refuses, before anything is written, a name or address that must not be
// applied: an empty name, or a value holding <, > or | (a redirection or a
// pipe once the batch file runs). Ends the run through pause_and_exit.
void check_values_to_apply();

// Writes the REGEDIT4 script temp_dir\onbname.reg, has the Registry Editor
// import it and deletes it again.
void write_registry_script();
// Writes temp_dir\onbname.bat with SET CHN and SET HWA.
void write_env_batch();
