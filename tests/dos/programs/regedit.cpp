// regedit.cpp: REGEDIT.COM, a stand-in for the Registry Editor in DOS scenarios.
//
// Records its call in C:\STANDIN.LOG as "regedit: <arguments>" and copies
// the script it is asked to import, its last argument, byte for byte to
// C:\IMPORTED.REG, so a scenario sees the script exactly as it was received.
// When C:\MEMWALK.COM is there, it first runs it (standin_walk_memory) with
// the label "regedit".
#include "platform/platform.h"
#include "runtime/stream.h"
#include "standin.h"
#include "tests/dos/programs/arguments.h"

namespace {
const char IMPORTED[] = "C:\\IMPORTED.REG";
}  // namespace

int program_main(int argc, char** argv) {
    argv = keep_arguments(argc, argv);  // read again after the memory walk
    standin_record("regedit", argc, argv);
    standin_walk_memory("regedit");
    if (argc < 2) standin_exit(1);
    const char* script = argv[argc - 1];
    if (!standin_copy_file(script, IMPORTED)) {
        stream_printf(stream_out, "regedit: cannot import %s\n", script);
        standin_exit(1);
    }
    standin_exit(0);
}
