// sysconfig.cpp: registry script and environment batch file.
#include "sysconfig/sysconfig.h"

void write_registry_script() {}
void write_env_batch() {}
