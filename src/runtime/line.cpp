// line.cpp: storage of the shared line buffer.
#include "runtime/line.h"

char line_buffer[LINE_BUFFER_SIZE];
