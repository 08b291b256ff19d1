// buffers.cpp: storage of the shared global texts.
#include "main/buffers.h"

HardwareAddress hardware_address;
ComputerName computer_name;
char database_path[DATABASE_PATH_SIZE];
char windir[WINDIR_SIZE];
char temp_dir[TEMP_DIR_SIZE];
