// data_end.cpp: where the data of the names database ends: its first Ctrl-Z, and whether a line break closes it.
#include "namesfile/namesfile.h"
#include "platform/platform.h"

namespace {
enum : char { CTRL_Z = 26 };
enum : unsigned { RAW_BLOCK_SIZE = LOOKUP_PIECE_SIZE };
}  // namespace

// Raw reads, not the text stream: the stream stops at the first Ctrl-Z and
// so cannot tell whether anything stands behind it.
NamesfileDataEnd namesfile_data_end(int handle) {
    NamesfileDataEnd end = {false, false, false, -1, 0};
    if (os_seek(handle, 0, OS_SEEK_SET) != 0) {
        end.read_failed = true;
        return end;
    }
    char last = '\n';  // an empty file needs no break
    for (;;) {
        const int n = os_read(handle, namesfile_line, RAW_BLOCK_SIZE);
        if (n < 0) {
            end.read_failed = true;
            return end;
        }
        if (n == 0) break;
        for (int i = 0; i < n; ++i) {
            const char c = namesfile_line[i];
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
