// bench_core.cpp: times the names database readers of the core, side by side in one process.
//
//   bench_core time FILE ADDRESS PREFIX ROUNDS   medians (ns) of the lookup's read, the numbering
//                                                scan and the plain 511-candidate scan of FILE
//   bench_core lookup|scan|plain FILE ARG        one pass, for callgrind
//
// FILE is a host path (the platform passes a path without a drive through).
// The lookup is find_computer_name for ADDRESS, which should be on the last
// line so that the whole file is read; its console lines go to /dev/null.
// The two scans must agree on every used number, or the program fails.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "state/state.h"
#include "namesdb/namesdb.h"
#include "namesfile/namesfile.h"
#include "runtime/stream.h"
#include "runtime/text.h"
#include "tests/support/plain_numbering.h"

namespace {
const char* file_path;
const char* prefix;

[[noreturn]] void die(const char* what) {
    fprintf(stderr, "bench_core: %s\n", what);
    exit(2);
}

void lookup(const char* address) {
    computer_name[0] = 0;
    HardwareAddress wanted;
    if (!text_copy(wanted, address)) die("address too long");
    OtherAddresses others{};
    Workgroup group;
    Description remark;
    find_computer_name(file_path, computer_name, wanted, others, group, remark);
}

Stream* open_database() {
    stream_close_files();
    Stream* db = stream_open_read(file_path);
    if (!db) die("cannot open the database");
    return db;
}

// The numbering scan as assign_numbered_name runs it.
void program_scan(UsedNumbers& used) {
    Stream* db = open_database();
    if (!namesfile_scan_numbers(db, prefix, used)) die("the numbering scan could not read the file");
    stream_close(db);
}

// The plain definition over the same pieces: each of the 511 candidates
// searched in each piece.
void plain_scan(PlainNumbering& plain) {
    if (!plain.start(prefix)) die("prefix too long");
    Stream* db = open_database();
    while (unsigned n = stream_read_piece(db, line_buffer, NUMBERING_PIECE_SIZE)) plain.scan(line_buffer, n);
    stream_close(db);
}

long long now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

template <typename F>
long long timed(F f) {
    long long start = now_ns();
    f();
    return now_ns() - start;
}

long long median(std::vector<long long> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The console lines of the lookup go nowhere; results go to the real stdout.
FILE* quiet_stdout() {
    FILE* out = fdopen(dup(1), "w");
    int null = open("/dev/null", O_WRONLY);
    if (!out || null < 0 || dup2(null, 1) < 0) die("cannot redirect standard output");
    close(null);
    return out;
}

int time_all(const char* address, int rounds) {
    FILE* out = quiet_stdout();
    static UsedNumbers by_program;
    static PlainNumbering by_plain;
    program_scan(by_program);
    plain_scan(by_plain);
    if (first_difference(by_plain, by_program) >= 0) die("the numbering scan and the plain definition disagree");
    lookup(address);
    if (!computer_name[0]) die("the address is not in the database");

    std::vector<long long> read, scan, plain;
    const int plain_rounds = std::max(3, rounds / 5);  // the plain scan is slow; fewer rounds suffice
    for (int r = 0; r < rounds; ++r) {
        read.push_back(timed([&] { lookup(address); }));
        scan.push_back(timed([&] { program_scan(by_program); }));
        if (r < plain_rounds) plain.push_back(timed([&] { plain_scan(by_plain); }));
    }
    int used = 0;
    for (unsigned n = 0; n < NUMBER_TABLE_SIZE; ++n) used += program_marks(by_program, n);
    fprintf(out, "name %s\nused %d\nread_ns %lld\nscan_ns %lld\nplain_ns %lld\n", computer_name, used,
            median(read), median(scan), median(plain));
    fclose(out);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    unsetenv("CHN");
    if (argc == 6 && strcmp(argv[1], "time") == 0) {
        file_path = argv[2];
        prefix = argv[4];
        return time_all(argv[3], atoi(argv[5]));
    }
    if (argc == 4) {
        file_path = argv[2];
        static UsedNumbers used;
        static PlainNumbering plain;
        if (strcmp(argv[1], "lookup") == 0) {
            quiet_stdout();
            const char* repeat = getenv("BENCH_REPEAT");  // for a profiler: the same lookup again and again
            for (int i = repeat ? atoi(repeat) : 1; i > 1; --i) lookup(argv[3]);
            lookup(argv[3]);
            return computer_name[0] ? 0 : 1;
        }
        prefix = argv[3];
        if (strcmp(argv[1], "scan") == 0) return program_scan(used), 0;
        if (strcmp(argv[1], "plain") == 0) return plain_scan(plain), 0;
    }
    fprintf(stderr, "usage: bench_core time FILE ADDRESS PREFIX ROUNDS | lookup FILE ADDRESS | scan|plain FILE PREFIX\n");
    return 2;
}
