// data_end.cpp: where the data of the names database ends: its first Ctrl-Z, and whether a line break closes it.
#include "namesfile/namesfile.h"
#include "platform/platform.h"
#include "runtime/text.h"

// Raw reads, not the text stream: the stream stops at the first Ctrl-Z and
// so cannot tell whether anything stands behind it.
NamesfileDataEnd namesfile_data_end_from(int handle, int32_t offset, char last) {
    NamesfileDataEnd end = {false, false, false, -1, offset};
    if (os_seek(handle, offset, OS_SEEK_SET) != offset) {
        end.read_failed = true;
        return end;
    }
    for (;;) {
        const int n = os_read(handle, line_buffer, LINE_BUFFER_SIZE);
        if (n < 0) {
            end.read_failed = true;
            return end;
        }
        if (n == 0) break;
        for (int i = 0; i < n; ++i) {
            const char c = line_buffer[i];
            if (c == CTRL_Z) {
                if (end.at < 0) end.at = end.size + i;
            } else if (end.at >= 0) {
                end.hidden_data = true;
                return end;
            } else {
                last = c;
            }
        }
        end.size += n;
    }
    if (end.at < 0) end.at = end.size;
    end.needs_break = last != '\n';
    return end;
}
