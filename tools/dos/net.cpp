// net.cpp: NET.COM, a stand-in for the network client's net command in DOS scenarios.
//
// Every call is recorded in C:\STANDIN.LOG as "net: <arguments>". Verbs:
//   config   prints C:\FIXTURE\NETCFG.TXT byte for byte (no file: nothing)
//   logoff   does nothing more
// Any other verb prints "net: unknown command <verb>" and ends with status 1.
// A further verb is one more row of `verbs`: its name and a function over
// the arguments that returns the exit status.
#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"
#include "standin.h"

namespace {
const char NET_REPORT[] = "C:\\FIXTURE\\NETCFG.TXT";

int net_config(int, char**) {
    stream_flush(stream_out);
    standin_copy_to(NET_REPORT, OS_STDOUT);
    return 0;
}

int net_logoff(int, char**) { return 0; }

struct Verb {
    const char* name;  // matched without regard to case
    int (*run)(int argc, char** argv);
};

const Verb verbs[] = {
    {"config", net_config},
    {"logoff", net_logoff},
};
}  // namespace

int program_main(int argc, char** argv) {
    standin_record("net", argc, argv);
    const char* verb = argc > 1 ? argv[1] : "";
    for (const Verb& v : verbs)
        if (text_equal_nocase(verb, v.name)) standin_exit(v.run(argc, argv));
    stream_printf(stream_out, "net: unknown command %s\n", verb);
    standin_exit(1);
}
