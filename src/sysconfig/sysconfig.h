// sysconfig.h: applying the settled name: the registry script and the environment batch file.
#pragma once

// Writes the REGEDIT4 script into temp_dir, has the Registry Editor import
// it and deletes it again.
void write_registry_script();
// Writes temp_dir\onbname.bat with SET CHN and SET HWA.
void write_env_batch();
