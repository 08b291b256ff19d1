// identity.h: settles the network adapter's hardware address, from HWA or the network client's report.
#pragma once

#include <stdint.h>

#include "platform/platform.h"
#include "state/state.h"

struct Stream;

// Returns with address settled (it may stay empty); every failure ends the
// run through pause_and_exit. A value that does not fit is refused, never cut.
// When no address was found because the network client is missing or wrote
// nothing, returns the advice for the operator in its place
// (find_computer_name tells it). The report's addresses before its deciding
// one, another adapter's each, go into others. A dry run tells the address
// on standard output.
const char* get_hardware_address(HardwareAddress& address, OtherAddresses& others, bool dry_run = false);

// The report file's path, formed from TEMP as set, and the command line
// that has the network client write its report there. False (both left
// empty) when the path does not fit.
enum : unsigned { REPORT_COMMAND_SIZE = sizeof "net config /yes > " + OS_PATH_MAX };
bool form_report_command(const char* temp, char (&path)[OS_PATH_MAX], char (&command)[REPORT_COMMAND_SIZE]);

// Reads the whole report: the last line with a pair decides what address
// holds, even when what follows its pair is empty. False (and address
// empty) when that text is no hardware address in a notation; *refused then
// gets the file offset of the piece that holds it. When others is given,
// the addresses of the lines with a pair before the deciding one go into
// it (see OtherAddresses).
bool read_report_address(Stream* report, HardwareAddress& address, int32_t* refused, OtherAddresses* others = nullptr);
