// buffers.h: the fixed-size global texts through which the stages hand each other their results.
#pragma once

enum : unsigned {
    HARDWARE_ADDRESS_SIZE = 16,  // 15 characters and the terminator
    COMPUTER_NAME_SIZE = 32,
    DATABASE_PATH_SIZE = 256,
    WINDIR_SIZE = 128,
    TEMP_DIR_SIZE = 128,
};

using HardwareAddress = char[HARDWARE_ADDRESS_SIZE];
using ComputerName = char[COMPUTER_NAME_SIZE];

// All zero when the program starts; the stages rely on that.
extern HardwareAddress hardware_address;
extern ComputerName computer_name;
extern char database_path[DATABASE_PATH_SIZE];
extern char windir[WINDIR_SIZE];
extern char temp_dir[TEMP_DIR_SIZE];
