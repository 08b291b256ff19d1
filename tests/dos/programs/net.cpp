// net.cpp: NET.COM, a stand-in for the network client's net command in DOS scenarios.
//
// Every call is recorded in C:\STANDIN.LOG as "net: <arguments>". Verbs:
//   config   prints C:\FIXTURE\NETCFG.TXT byte for byte (no file: nothing)
//   logoff   ends the session
//   logon USER PASS /SAVEPW:NO /Y
//            right when "USER:PASS" is a line of C:\FIXTURE\NETUSERS.TXT
//            (the user name in any case; "USER:" for an empty password, which
//            the command line gives as two blanks); then the session file
//            C:\FIXTURE\SESSION.TXT holds the user, otherwise it is removed
//   use X: \\SERVER\SHARE /Y
//            with a session, mounts drive X afresh, writable, on the host
//            folder named in C:\FIXTURE\SHARE.TXT (DOSBox's MOUNT through
//            COMSPEC), as a share reconnected with write rights; where that
//            line is a DOS path on drive X (a DOS that cannot remount, such
//            as FreeDOS), clears the read-only attribute of that file
//            instead; without a session, "Error 5: Access has been denied."
//            and status 2
// Any other verb prints "net: unknown command <verb>" and ends with status 1.
// When C:\MEMWALK.COM is there, every call first runs it through COMSPEC as
// "C:\MEMWALK.COM C:\MEMWALK.LOG net <verb>", so a scenario sees memory as
// it stands while the network client runs (memwalk.cpp).
// A further verb is one more row of `verbs`: its name and a function over
// the arguments that returns the exit status.
#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"
#include "standin.h"
#include "tests/dos/programs/arguments.h"

namespace {
const char NET_REPORT[] = "C:\\FIXTURE\\NETCFG.TXT";
const char USERS[] = "C:\\FIXTURE\\NETUSERS.TXT";
const char SESSION[] = "C:\\FIXTURE\\SESSION.TXT";
const char SHARE_FOLDER[] = "C:\\FIXTURE\\SHARE.TXT";

char entry[80];
char wanted[80];
char command[124];

int net_config(int, char**) {
    stream_flush_all();
    standin_copy_to(NET_REPORT, OS_STDOUT);
    return 0;
}

int net_logoff(int, char**) {
    os_delete(SESSION);
    return 0;
}

// The first two arguments after the verb that are not switches.
void names_of(int argc, char** argv, const char** user, const char** password) {
    *user = *password = "";
    int found = 0;
    for (int i = 2; i < argc && found < 2; ++i) {
        if (argv[i][0] == '/') continue;
        *(found++ ? password : user) = argv[i];
    }
}

bool known_user(const char* user, const char* password) {
    Stream* users = stream_open_read(USERS);
    if (!users) return false;
    bool known = false;
    while (!known && stream_read_line(users, entry) != LINE_END) {
        unsigned colon = 0;
        while (entry[colon] && entry[colon] != ':') ++colon;
        if (!entry[colon]) continue;
        entry[colon] = 0;
        known = standin_equal_nocase(entry, user) && text_equal(entry + colon + 1, password);
    }
    stream_close(users);
    return known;
}

int net_logon(int argc, char** argv) {
    const char *user, *password;
    names_of(argc, argv, &user, &password);
    os_delete(SESSION);
    if (known_user(user, password)) {
        if (Stream* session = stream_create(SESSION)) {
            stream_printf(session, "%s\n", user);
            stream_close(session);
        }
    }
    return 0;
}

// INT 21h AX=4301h: the file's attributes set to CX (0: none, read-only cleared).
bool make_writable(const char* path) {
    uint16_t ax = 0x4301, cx = 0, dx = uint16_t(reinterpret_cast<uintptr_t>(path));
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "+c"(cx), "+d"(dx), "=@ccc"(failed) : : "bx", "memory");
    return !failed;
}

bool run_mount(const char* interpreter) {
    return os_run_interpreter(interpreter, command) == 0;
}

int net_use(int argc, char** argv) {
    const char* drive = argc > 2 ? argv[2] : "";
    const char* interpreter = os_getenv("COMSPEC");
    Stream* share = os_get_attributes(SESSION) >= 0 ? stream_open_read(SHARE_FOLDER) : nullptr;
    bool folder = share && stream_read_line(share, wanted) == LINE_OK && wanted[0];
    stream_close(share);
    const bool on_drive = text_length(drive) == 2 && drive[1] == ':';
    const bool dos_path = folder && on_drive && (wanted[0] | 0x20) == (drive[0] | 0x20) && wanted[1] == ':';
    bool done = dos_path ? make_writable(wanted)
                         : folder && interpreter && on_drive &&
                               text_format(command, "Z:\\MOUNT.COM -u %c > NUL", drive[0]) && run_mount(interpreter) &&
                               text_format(command, "Z:\\MOUNT.COM %c %s > NUL", drive[0], wanted) &&
                               run_mount(interpreter);
    stream_print(stream_out, done ? "The command completed successfully.\n" : "Error 5: Access has been denied.\n");
    return done ? 0 : 2;
}

struct Verb {
    const char* name;  // matched without regard to case
    int (*run)(int argc, char** argv);
};

const Verb verbs[] = {
    {"config", net_config},
    {"logoff", net_logoff},
    {"logon", net_logon},
    {"use", net_use},
};
}  // namespace

int program_main(int argc, char** argv) {
    argv = keep_arguments(argc, argv);  // read again after the commands it runs
    standin_record("net", argc, argv);
    const char* verb = argc > 1 ? argv[1] : "";
    if (text_format(command, "net %s", verb)) standin_walk_memory(command);
    for (const Verb& v : verbs)
        if (standin_equal_nocase(verb, v.name)) standin_exit(v.run(argc, argv));
    stream_printf(stream_out, "net: unknown command %s\n", verb);
    standin_exit(1);
}
