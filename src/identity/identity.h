// identity.h: settles the network adapter's hardware address, from HWA or the network client's report.
#pragma once

#include "main/buffers.h"

// Returns with address settled (it may stay empty); every failure ends the
// run through pause_and_exit.
void get_hardware_address(HardwareAddress& address);
