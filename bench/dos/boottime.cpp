// boottime.cpp: BOOTTIME outfile runs program [args...]: times runs of a program in BIOS clock ticks, the machine's own time.
//
// Each run is an EXEC of the program (a full path, no interpreter) with this
// program's tail after the program's name; its standard streams are ours.
// The time is read from the BIOS tick count at 0040:006C, which the timer
// interrupt moves on 18.2 times a second: in DOSBox that is emulated time,
// so it holds still when the host is busy. A run starts on a tick edge; at
// its end a counting loop waits for the next edge, and the loop's count per
// whole tick, measured first, turns the part-tick into a fraction.
//
// outfile gets "per_tick L" once, then per run "run T W S": T whole ticks
// from the start to the last edge before the end, W loop turns from the end
// to the next edge, S the exit status. A run took (T + 1 - W / L) ticks.
#include "tests/dos/programs/dos_child.h"

namespace {

char child_tail[128];
char line[64];

uint16_t bios_ticks() {
    uint16_t now;
    asm volatile("movw $0x40, %%ax\n\tmovw %%ax, %%fs\n\tmovw %%fs:0x6c, %0" : "=r"(now) : : "ax");
    return now;
}

uint16_t wait_for_edge() {
    const uint16_t start = bios_ticks();
    uint16_t now;
    while ((now = bios_ticks()) == start) {}
    return now;
}

// Loop turns until the tick count moves on; the same loop for calibration
// and for the end of a run, so its turns measure time alike.
uint32_t turns_to_edge() {
    const uint16_t start = bios_ticks();
    uint32_t turns = 0;
    while (bios_ticks() == start) ++turns;
    return turns;
}

char* put_number(char* at, uint32_t n) {
    char digits[10];
    unsigned k = 0;
    do digits[k++] = char('0' + n % 10);
    while (n /= 10);
    while (k) *at++ = digits[--k];
    return at;
}

// One line of words and numbers: a null word ends it.
void say(int handle, const char* word, uint32_t a, uint32_t b = 0, uint32_t c = 0, unsigned count = 1) {
    char* at = line;
    for (const char* p = word; *p; ++p) *at++ = *p;
    const uint32_t numbers[] = {a, b, c};
    for (unsigned i = 0; i < count; ++i) {
        *at++ = ' ';
        at = put_number(at, numbers[i]);
    }
    *at++ = '\r';
    *at++ = '\n';
    os_write(handle, line, unsigned(at - line));
}

}  // namespace

int program_main(int argc, char** argv) {
    if (argc < 4) {
        dos_write_text(OS_STDERR, "usage: BOOTTIME outfile runs program [args...]\r\n");
        return 255;
    }
    const int file = os_create(argv[1]);
    if (file < 0) {
        dos_write_text(OS_STDERR, "BOOTTIME: cannot create the output file\r\n");
        return 255;
    }
    dos_tail_after_words(3, child_tail);
    wait_for_edge();
    turns_to_edge();  // the first count may meet a tick already under way
    say(file, "per_tick", turns_to_edge());
    const uint32_t runs = dos_number(argv[2]);
    for (uint32_t r = 0; r < runs; ++r) {
        const uint16_t start = wait_for_edge();
        const int result = dos_exec(argv[3], child_tail, dos_segment_of(dos_env_table));
        const uint16_t end = bios_ticks();
        const uint32_t turns = turns_to_edge();
        if (result < 0) {
            say(file, "failed", uint32_t(-result));
            break;
        }
        say(file, "run", uint16_t(end - start), turns, uint32_t(dos_child_exit_code()), 3);
    }
    os_close(file);
    return 0;
}
