// readpass.cpp: READPASS file: reads the file once, in the block the walk would take, and searches each block once for a byte no text holds: the least a boot's walk over the file can cost. Its tally of the bytes the search compared goes to standard error.
#include "namesfile/search.h"
#include "tests/dos/programs/dos_child.h"

int program_main(int argc, char** argv) {
    if (argc < 2) return 2;
    const int handle = os_open_read(argv[1]);
    if (handle < 0) return 3;
    unsigned got;
    char* const block = os_block_take(32768, &got);
    if (!block) return 4;
    for (int n; (n = os_read(handle, block, got)) > 0;) search_byte(block, unsigned(n), '\x01');
    os_block_give(block);
    os_close(handle);
    search_tell_tally();
    return 0;
}
