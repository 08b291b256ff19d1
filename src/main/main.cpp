// main.cpp: the main sequence: title, names database path and its read check, TEMP, then every stage once in order.
#include "console/console.h"
#include "identity/identity.h"
#include "namesdb/namesdb.h"
#include "platform/platform.h"
#include "runtime/exit.h"
#include "runtime/stream.h"
#include "runtime/text.h"
#include "state/state.h"
#include "sysconfig/sysconfig.h"

[[noreturn]] OS_TRANSIENT_STAGE static void print_usage(char** argv) {
    stderr_printf("usage: %s [Path to NetNames Database]\n"
                 "If [Path to NetNames Database] isn't given, then %%WINDIR%%\\netnames.db will be used\n"
                 "usage: %s /N [Path to NetNames Database]\n"
                 "/N tells what this boot would do, and changes nothing\n",
                 argv[0], argv[0]);
    char default_dir[WINDIR_SIZE];
    require_env("WINDIR", default_dir);
    fail_and_exit("In your case, %s\\netnames.db will be used by default\n", default_dir);
}

// Settles database_path and proves, before any stage runs, that the file
// opens for reading. The stream stays open until the end of the run.
OS_TRANSIENT_STAGE static void open_database(int argc, char** argv) {
    if (argc > 2) print_usage(argv);
    if (argc == 2) {
        const char* argument = argv[1];
        if (text_equal(argument, "/?")) print_usage(argv);
        if (!text_copy(database_path, argument)) {
            stderr_printf("Path to NetNames Database is too long (at most %u characters).\n",
                         DATABASE_PATH_SIZE - 1);
            print_usage(argv);
        }
    } else {
        require_env("WINDIR", windir);
        text_format(database_path, "%s\\NetNames.db", windir);  // always fits: 127 + 12 < 256
    }
    Stream* database = stream_open_read(database_path);
    if (!database) {
        tell_open_failed("Couldn't open %s (read mode)\n", database_path,
                         "The drive or folder of %s does not exist: is the share connected?\n", database_path);
        print_usage(argv);
    }
    // Every later open of the database takes this same path.
    if (os_is_device(stream_handle(database))) {
        fail_and_exit("%s is a device, not a file.\n", database_path);
    }
}

// A dry run (/N), and the name as the lookup or CHN gave it, for its
// answer. Global: the main sequence's frame is on the deepest call path.
static bool dry_run;
static ComputerName looked_up;

int program_main(int argc, char** argv) {
    os_catch_breaks();  // from here on no break ends the run through DOS's own handler
    os_install_critical_error_handler();  // and no drive that fails asks the operator what to do
    stream_print(stream_out, "Orvanta NetBIOS Name utility (C) 2026 the onbname developers\n");
    // /N, the dry run: the boot's own steps up to the name, then what this
    // boot would do, told and not done.
    const char* first = argc > 1 ? argv[1] : "";
    dry_run = first[0] == '/' && text_upper(first[1]) == 'N' && !first[2];
    if (dry_run) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    open_database(argc, argv);
    require_env("TEMP", temp_dir);
    strip_trailing_backslashes(temp_dir);
    const char* no_address_advice = get_hardware_address(hardware_address, other_addresses, dry_run);
    const unsigned line = find_computer_name(database_path, computer_name, hardware_address, other_addresses,
                                             workgroup, description, dry_run, no_address_advice);
    // The lab's workgroup, where the entry gives none.
    if (!workgroup[0]) optional_env("WORKGROUP", workgroup);
    text_copy(looked_up, computer_name);
    // HWCHN is compared whole: any longer value never asks for the override.
    const char* hwchn = os_getenv("HWCHN");
    const bool by_address = hwchn && text_equal(hwchn, "1");
    if (by_address) text_copy(computer_name, hardware_address);
    check_values_to_apply(computer_name, workgroup);
    if (dry_run) {
        if (line)
            stream_printf(stream_out, "%s (line %u)", looked_up, line);
        else
            stream_printf(stream_out, "CHN=%s", looked_up);
        stream_printf(stream_out, "%s: this PC is named %s", by_address ? ", HWCHN=1" : "", computer_name);
        if (workgroup[0]) stream_printf(stream_out, ", workgroup %s", workgroup);
        if (description[0]) stream_printf(stream_out, ", description \"%s\"", description);
        stream_print(stream_out, "\n");
        program_exit(0);
    }
    apply_computer_name(computer_name, hardware_address, workgroup, description, temp_dir);  // the last act: it ends the run
}
