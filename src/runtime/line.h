// line.h: the run's one long line buffer, which the stages that read long text use in turn.
//
// The network report, the names database lookup and the update process each
// read through it and keep nothing in it across another's turn, so on DOS
// 2 KiB of memory stays free for the children.
#pragma once

enum : unsigned { LINE_BUFFER_SIZE = 2048 };  // one read of 2047 characters and the terminator

extern char line_buffer[LINE_BUFFER_SIZE];
