// identity.cpp: hardware address discovery.
#include "identity/identity.h"

void get_hardware_address(HardwareAddress& address) { (void)address; }
