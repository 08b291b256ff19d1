// dosprobe.cpp: DOSPROBE op [args] op [args]...: drives the DOS platform one operation at a time for the DOSBox tests.
//
// Each operation prints one line (or one line a key or an entry) on standard
// output, so a test reads the whole output as the record of what happened:
//   args ...              argc and every argument in brackets; the rest are not ops
//   get NAME              NAME=value, or NAME unset
//   set NAME VALUE        set NAME ok | set NAME refused
//   blank NAME            set NAME to the empty value (a tail cannot carry one)
//   fit NAME N            sets NAME to a value N bytes longer than fills the table exactly
//   free                  bytes the environment table has left
//   dump                  every entry of the table
//   create|openr|openw P  handle >= 0, or the error and its text
//   attr|del P            attributes or 0, or the error and its text
//   file P                a round trip: create, write, seek, read, truncate, delete
//   append P TEXT         os_open_write, seek to the end, write TEXT, close
//   cat P                 the file's bytes
//   lock P                os_lock and os_unlock on the opened file
//   anchors P             search_anchor over the cases in P, one a record of 80 bytes (the stretch's
//                         length, byte partner third partner_at third_at, then 74 bytes of which the stretch starts at the fifth):
//                         the place it finds in each, or -1
//   texts P               search_anchor held against a text, over the cases in P, one a record of
//                         80 bytes (the stretch's length, the text's length, the anchor's place in it,
//                         1 where the text is an address's, then 12 bytes of text and 64 of stretch):
//                         every place it finds in each (of a letter, in each case), then "."
//   block N               os_block_take(N): what it gives (0: none) and where, then os_block_give
//   fill TEXT             the largest free block filled with TEXT and a CR LF, again and again, then freed:
//                         what a program run later finds past its own memory; prints its paragraphs
//   run CMDFILE           os_run_interpreter(COMSPEC, first line of CMDFILE)
//   interp PROG CMDFILE   os_run_interpreter(PROG, first line of CMDFILE)
//   keys                  every key code until the end of input, then "end"
//   console H             whether handle H is the console
//   device P              whether the device or file P, opened, is the console
//   switch                the switch character
//   crit                  the critical-error handler against a fake DOS call
//   critcall D C          a critical error of drive D (- a device), cause C, noted; then an
//                         existence test and two failed opens
//   break                 the break handler against a fake DOS call, then in a child run meanwhile
//   vector23              the INT 23h vector (what a child run by break shows)
//   bigenv N              runs DOSPROBE "exit 7" with an environment of N bytes
//   squeeze D             runs DOSPROBE "exit 7" with its image size + D paragraphs of memory left
//   err TEXT              TEXT on standard error
//   exit N                ends with status N
//   halt                  prints "halting" and halts
#include "tests/dos/programs/dos_child.h"
#include "tests/dos/programs/arguments.h"
#include "namesfile/search.h"

namespace {

// ---- output -----------------------------------------------------------------

void out(const char* text) { os_write(OS_STDOUT, text, dos_length(text)); }

void out_number(long value) {
    char digits[12];
    unsigned n = 0;
    unsigned long magnitude = value < 0 ? 0UL - (unsigned long)value : (unsigned long)value;
    do digits[n++] = char('0' + magnitude % 10);
    while (magnitude /= 10);
    if (value < 0) out("-");
    while (n) os_write(OS_STDOUT, &digits[--n], 1);
}

void out_hex(unsigned value) {
    const char* hex = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) os_write(OS_STDOUT, &hex[(value >> shift) & 15], 1);
}

void line(const char* a, const char* b = "", const char* c = "") {
    out(a), out(b), out(c), out("\r\n");
}

// "label=N", with the system's text after a negative result.
void result_line(const char* label, long value) {
    out(label), out("=");
    out_number(value);
    if (value < 0) out(" "), out(os_error_text(int(-value)));
    out("\r\n");
}

long parse_number(const char* text) {
    long value = 0;
    bool negative = *text == '-';
    if (negative) ++text;
    while (*text >= '0' && *text <= '9') value = value * 10 + (*text++ - '0');
    return negative ? -value : value;
}

// ---- environment ------------------------------------------------------------

unsigned table_free() {
    unsigned used = 0;
    while (dos_env_table[used]) used += dos_length(dos_env_table + used) + 1;
    return dos_env_capacity - 1 - used;  // the closing empty string takes one byte
}

char value_buffer[OS_ENV_MAX];

void op_set(const char* name, const char* value) { line("set ", name, os_setenv(name, value) ? " ok" : " refused"); }

void op_fit(const char* name, long extra) {
    // An existing entry of the name is replaced, so its room counts as free.
    unsigned room = table_free();
    if (const char* old = os_getenv(name)) room += dos_length(name) + 1 + dos_length(old) + 1;
    unsigned length = unsigned(long(room - (dos_length(name) + 2)) + extra);
    if (length >= sizeof value_buffer) return line("fit out of range");
    for (unsigned i = 0; i < length; ++i) value_buffer[i] = 'x';
    value_buffer[length] = 0;
    op_set(name, value_buffer);
}

void op_dump() {
    for (const char* entry = dos_env_table; *entry; entry += dos_length(entry) + 1) line("env ", entry);
}

// ---- files ------------------------------------------------------------------

char file_buffer[512];

void op_file(const char* path) {
    int handle = os_create(path);
    result_line("create", handle >= 0 ? 0 : handle);
    if (handle < 0) return;
    result_line("write", os_write(handle, "hello world\r\n", 13));
    result_line("seek", os_seek(handle, 6, OS_SEEK_SET));
    int got = os_read(handle, file_buffer, 5);
    file_buffer[got > 0 ? got : 0] = 0;
    line("read ", file_buffer);
    result_line("end", os_seek(handle, 0, OS_SEEK_END));
    result_line("back", os_seek(handle, -8, OS_SEEK_CUR));
    result_line("truncate", os_truncate_here(handle));
    result_line("close", os_close(handle));
    result_line("attr", os_get_attributes(path));
    handle = os_open_read(path);
    got = os_read(handle, file_buffer, sizeof file_buffer - 1);
    result_line("reread", got);
    file_buffer[got > 0 ? got : 0] = 0;
    line("content ", file_buffer);
    result_line("at end", os_read(handle, file_buffer, 1));
    os_close(handle);
    result_line("delete", os_delete(path));
    result_line("attr", os_get_attributes(path));
}

void op_open(const char* how, const char* path) {
    int handle = how[0] == 'c' ? os_create(path) : how[4] == 'r' ? os_open_read(path) : os_open_write(path);
    // Handles differ from one DOS to another: the test sees only success.
    result_line(how, handle >= 0 ? 0 : handle);
    if (handle >= 0) os_close(handle);
}

void op_append(const char* path, const char* text) {
    int handle = os_open_write(path);
    result_line("openw", handle >= 0 ? 0 : handle);
    if (handle < 0) return;
    result_line("end", os_seek(handle, 0, OS_SEEK_END));
    result_line("write", os_write(handle, text, dos_length(text)));
    result_line("close", os_close(handle));
}

void op_cat(const char* path) {
    int handle = os_open_read(path);
    if (handle < 0) return result_line("cat", handle);
    int got;
    while ((got = os_read(handle, file_buffer, sizeof file_buffer)) > 0) os_write(OS_STDOUT, file_buffer, unsigned(got));
    os_close(handle);
}

void op_lock(const char* path) {
    int handle = os_open_write(path);
    if (handle < 0) return result_line("openw", handle);
    result_line("lock", os_lock(handle));
    result_line("unlock", os_unlock(handle));
    os_close(handle);
}

void op_anchors(const char* path) {
    int handle = os_open_read(path);
    if (handle < 0) return result_line("anchors", handle);
    char record[80];
    while (os_read(handle, record, sizeof record) == int(sizeof record)) {
        const char* stretch = record + 10;
        // Its own byte is all its text, and may stand in it: every place
        // where the anchor stands is one.
        unsigned char classes[256] = {};
        classes[(unsigned char)record[1]] = 1;
        const Anchor x = {record[1], record[2], record[3], (signed char)record[4], (signed char)record[5], 0, 0,
                          record + 1, record + 2, classes, stretch - 1, record + sizeof record, 0};
        const char* at = search_anchor(stretch, (unsigned char)record[0], x);
        out_number(at ? at - stretch : -1);
        out("\r\n");
    }
    os_close(handle);
}

// The anchor as the walk takes it: the text's character at with its pair's
// other character beside it (an address's), or the next (the previous, for
// the last); the table of what each byte is to the text, as the walk notes
// it.
void op_texts(const char* path) {
    int handle = os_open_read(path);
    if (handle < 0) return result_line("texts", handle);
    char record[80];
    while (os_read(handle, record, sizeof record) == int(sizeof record)) {
        const unsigned n = (unsigned char)record[0], length = (unsigned char)record[1], at = (unsigned char)record[2];
        const bool address = record[3];
        const char* text = record + 4;
        const bool before = address ? at % 2 == 1 : at + 1 == length && at > 0;
        unsigned char classes[256] = {};
        classes[unsigned('\r')] = 2;
        if (address) classes[unsigned('-')] = classes[unsigned('.')] = classes[unsigned(':')] = 2;
        for (unsigned j = 0; j < length; ++j) classes[(unsigned char)text[j]] = classes[(unsigned char)(text[j] | 0x20)] = 1;
        const char* stretch = record + 16;
        Anchor x = {text[at], text[before ? at - 1 : at + 1], 0, (signed char)(before ? -1 : 1), 0,
                    (unsigned char)at, (unsigned char)(length - 1 - at), text, text + length, classes, stretch, stretch + n, 0};
        // A letter is searched in each of its cases, as the walk does.
        const bool letter = x.byte >= 'A' && x.byte <= 'Z';
        for (int lower = 0; lower <= letter; ++lower, x.byte = char(x.byte | 0x20))
            for (const char* q = stretch; (q = search_anchor(q, unsigned(stretch + n - q), x)); ++q)
                out_number(q - stretch), out(" ");
        out(".\r\n");
    }
    os_close(handle);
}

// The block lies in the program's segment, past its own memory.
void op_block(unsigned long size) {
    unsigned got = 0;
    char* block = os_block_take(unsigned(size), &got);
    out("got="), out_number(block ? long(got) : 0), out("\r\n");
    if (!block) return;
    line(block > dos_env_table ? "past the program" : "inside the program");
    block[0] = block[got - 1] = 'x';  // its bytes are the program's to write
    os_block_give(block);
}

void op_fill(const char* text) {
    uint16_t ax = 0x4800, bx = 0xFFFF;
    bool failed;
    for (int round = 0; round < 2; ++round, ax = 0x4800)  // the first fails, BX the largest block
        asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "+b"(bx) : : "cc", "memory");
    if (failed) return line("fill failed");
    const unsigned n = dos_length(text), period = n + 2;
    unsigned at = 0;
    for (uint16_t paragraph = 0; paragraph < bx; ++paragraph)
        for (unsigned k = 0; k < 16; ++k, at = (at + 1) % period) {
            const char c = at < n ? text[at] : at == n ? '\r' : '\n';
            asm volatile("movw %0, %%fs\n\tmovb %1, %%fs:(%2)" : : "r"(uint16_t(ax + paragraph)), "q"(c), "r"(k) : "memory");
        }
    dos_free(ax);
    out("filled "), out_number(long(bx)), out("\r\n");
}

// ---- commands ---------------------------------------------------------------

char command_line[256];

// The first line of a file: the command lines hold '>' and '<', which the
// shell that starts this probe would take for its own redirections.
bool read_command(const char* path) {
    int handle = os_open_read(path);
    if (handle < 0) {
        result_line("cmdfile", handle);
        return false;
    }
    int got = os_read(handle, command_line, sizeof command_line - 1);
    os_close(handle);
    unsigned n = got > 0 ? unsigned(got) : 0;
    command_line[n] = 0;
    for (unsigned i = 0; i < n; ++i)
        if (command_line[i] == '\r' || command_line[i] == '\n') command_line[i] = 0;
    return true;
}

void op_run(const char* interpreter, const char* path) {
    if (!read_command(path)) return;
    if (!interpreter) return line("run COMSPEC unset");
    result_line("run", os_run_interpreter(interpreter, command_line));
}

alignas(16) char big_environment[OS_ENV_MAX + 64];
char child_tail[] = "\x07 exit 7\r";

// One variable BIG=xxx... making the strings N bytes in all, then the empty string.
void op_bigenv(const char* program, long size) {
    if (size < 6 || size > long(sizeof big_environment) - 2) return line("bigenv size out of range");
    memcpy(big_environment, "BIG=", 4);
    for (long i = 4; i < size - 1; ++i) big_environment[i] = 'x';
    big_environment[size - 1] = 0;
    big_environment[size] = 0;
    int result = dos_exec(program, child_tail, dos_segment_of(big_environment));
    if (result < 0) return result_line("bigenv", result);
    result_line("child", dos_child_exit_code());
}

// AH=48h: a block of the paragraphs asked for, or with CF the largest there is.
bool allocate(uint16_t& paragraphs, uint16_t& segment) {
    uint16_t ax = 0x4800;
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "+b"(paragraphs) : : "memory");
    segment = ax;
    return !failed;
}

void release(uint16_t segment) {
    uint16_t ax = 0x4900;
    asm volatile("pushw %%es\n\t"
                 "movw %1, %%es\n\t"
                 "int $0x21\n\t"
                 "popw %%es"
                 : "+a"(ax)
                 : "r"(segment)
                 : "memory", "cc");
}

// Leaves one free block of the probe's own image size + D paragraphs, where
// DOS loads the next child (its environment copy takes a few paragraphs of
// it), so that the child's start-up check can meet a block too small.
void op_squeeze(const char* program, long difference) {
    long paragraphs = long(dos_kept_paragraphs()) + difference;
    uint16_t ax = 0x4A00, bx = dos_kept_paragraphs(), seg = 0;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "memory", "cc");  // what dos_exec does first
    uint16_t largest = 0xFFFF;
    allocate(largest, seg);
    uint16_t take = uint16_t(largest - paragraphs - 1);  // one more for the header of the rest
    if (paragraphs <= 0 || paragraphs >= largest || !allocate(take, seg)) return line("squeeze cannot allocate");
    int result = dos_exec(program, child_tail, dos_segment_of(dos_env_table));
    release(seg);
    if (result < 0) return result_line("squeeze", result);
    result_line("child", dos_child_exit_code());
}

// ---- keys and devices -------------------------------------------------------

void op_keys() {
    for (int key; (key = os_read_key()) != -1;) result_line("key", key);
    line("end");
}

void op_device(const char* path) {
    int handle = os_open_write(path);
    if (handle < 0) return result_line("device", handle);
    line("device ", path, os_is_console(handle) ? " console" : " not console");
    os_close(handle);
}

// ---- critical error ---------------------------------------------------------

// The handler's notes, and the read that a break ends (last_act.S).
extern "C" volatile uint8_t dos_critical_drive, dos_critical_cause, dos_break_seen;

// A stand-in for DOS meeting a critical error in a call: it pushes the
// caller's registers in the order DOS does and issues INT 24h with the
// caller's AX (AH the kind of error, AL the drive) and DI (the cause). A
// handler that answers DOS comes back here: then the registers go back to
// the caller as the handler left them (AL its answer), CF clear.
asm(".pushsection .text.fake_dos_call, \"ax\", @progbits\n"
    ".code16\n"
    "fake_dos_call:\n"
    "    pushw %es\n"
    "    pushw %ds\n"
    "    pushw %bp\n"
    "    pushw %di\n"
    "    pushw %si\n"
    "    pushw %dx\n"
    "    pushw %cx\n"
    "    pushw %bx\n"
    "    pushw %ax\n"
    "    int $0x24\n"
    "    addw $18, %sp\n"
    "    clc\n"
    "    iretw\n"
    ".code16gcc\n"
    ".popsection\n");
extern "C" void fake_dos_call();
extern "C" void on_critical_error();

enum : uint16_t { FAKE_VECTOR = 0x66 };

struct FakeCall {
    uint16_t bp, ds, es;
    uint32_t esp_before, esp_after;
};
FakeCall fake;

// Vector v as segment:offset (AH=35h).
uint32_t get_vector(uint16_t v) {
    uint16_t ax = uint16_t(0x3500 | v), bx = 0, es;
    asm volatile("int $0x21\n\t"
                 "movw %%es, %2\n\t"
                 "pushw %%ds\n\t"
                 "popw %%es"
                 : "+a"(ax), "+b"(bx), "=r"(es)
                 :
                 : "memory");
    return (uint32_t(es) << 16) | bx;
}

void set_vector(uint16_t v, uint32_t address) {
    uint16_t ax = uint16_t(0x2500 | v), dx = uint16_t(address), seg = uint16_t(address >> 16);
    asm volatile("pushw %%ds\n\t"
                 "movw %2, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 : "+a"(ax), "+d"(dx)
                 : "r"(seg)
                 : "memory");
}

// One critical error through the fake: ax the kind and the drive, di the
// cause. Prints what came back to the caller and what the handler noted.
void fake_critical_error(const char* label, uint16_t ax, uint16_t di) {
    uint16_t bx = 0x1111, cx = 0x2222, dx = 0x3333, si = 0x4444;
    bool carry;
    // BP gets a mark of its own; the statics are reached through CS, the
    // stack pointer compared before and after.
    asm volatile("pushl %%ebp\n\t"
                 "movl %%esp, %%cs:%c[before]\n\t"
                 "movw $0x6666, %%bp\n\t"
                 "clc\n\t"
                 "int %[vector]\n\t"
                 "movw %%bp, %%cs:%c[bp]\n\t"
                 "movw %%ds, %%cs:%c[ds]\n\t"
                 "movw %%es, %%cs:%c[es]\n\t"
                 "movl %%esp, %%cs:%c[after]\n\t"
                 "popl %%ebp"
                 : "=@ccc"(carry), "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di)
                 : [vector] "i"(FAKE_VECTOR), [before] "i"(&fake.esp_before), [after] "i"(&fake.esp_after),
                   [bp] "i"(&fake.bp), [ds] "i"(&fake.ds), [es] "i"(&fake.es)
                 : "memory");
    const uint16_t cs = dos_segment_of(nullptr);
    out(label), out(" carry="), out_number(carry);
    out(" ax="), out_hex(ax), out(" bx="), out_hex(bx), out(" cx="), out_hex(cx), out(" dx="), out_hex(dx);
    out(" si="), out_hex(si), out(" di="), out_hex(di), out(" bp="), out_hex(fake.bp);
    out(fake.ds == cs && fake.es == cs ? " segments kept" : " segments changed");
    out(fake.esp_before == fake.esp_after ? " stack balanced" : " stack unbalanced");
    const char drive[2] = {char(dos_critical_drive ? dos_critical_drive : '-'), 0};
    out(" noted "), out(drive), out(" "), out_number(long(dos_critical_cause) - 1), out("\r\n");
    dos_critical_cause = 0;
}

void op_crit() {
    os_install_critical_error_handler();
    uint16_t cs = dos_segment_of(nullptr);
    uint32_t ours = (uint32_t(cs) << 16) | uint16_t(uintptr_t(&on_critical_error));
    line("vector ", get_vector(0x24) == ours ? "ours" : "not ours");
    uint32_t saved = get_vector(FAKE_VECTOR);
    set_vector(FAKE_VECTOR, (uint32_t(cs) << 16) | uint16_t(uintptr_t(&fake_dos_call)));
    fake_critical_error("fail", 0x3800, 0x0002);      // a read of A:, not ready; DOS may fail the call
    fake_critical_error("no fail", 0x0001, 0x0000);   // a read of B:, write-protected; DOS 3.0 may not
    fake_critical_error("device", 0x8800, 0x000A);    // a character device's write fault
    set_vector(FAKE_VECTOR, saved);
    // DOS is unsettled after a critical error until a call above 0Ch.
    line("switch ", os_switch_char() == '/' ? "/" : "other");
}

// A critical error noted (drive, or - for a device, and cause), then the
// existence test and a failed open: the test goes on, the open ends the run.
void op_crit_call(const char* drive, long cause) {
    os_install_critical_error_handler();
    dos_critical_drive = uint8_t(drive[0] == '-' ? 0 : drive[0]);
    dos_critical_cause = uint8_t(cause + 1);
    result_line("attr", os_get_attributes("C:\\NOPE.TXT"));
    result_line("open", os_open_read("C:\\NOPE.TXT"));
    dos_critical_cause = uint8_t(cause + 1);
    result_line("open", os_open_read("C:\\NOPE.TXT"));
}

// ---- break ------------------------------------------------------------------

// A stand-in for DOS meeting a break during a call: it issues INT 23h with
// the caller's registers, the caller's frame of the call below. A handler
// that returns here (IRET) asks DOS to make the call again: AX=EEEEh then
// says so.
asm(".pushsection .text.fake_break, \"ax\", @progbits\n"
    ".code16\n"
    "fake_break:\n"
    "    int $0x23\n"
    "    movw $0xEEEE, %ax\n"
    "    iretw\n"
    ".code16gcc\n"
    ".popsection\n");
extern "C" void fake_break();
extern "C" void on_break();

void out_vector(const char* label, uint32_t vector) {
    out(label), out_hex(vector >> 16), out(":"), out_hex(vector & 0xFFFF), out("\r\n");
}

// One call through the fake, CF set before it: the registers and CF after.
void fake_break_call(const char* label, uint16_t ax, uint16_t bx) {
    uint16_t cx = 0x2222, dx = 0x3333;
    bool carry;
    asm volatile("stc\n\t"
                 "int %[vector]"
                 : "=@ccc"(carry), "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 : [vector] "i"(FAKE_VECTOR)
                 : "memory");
    out(label), out(" ax="), out_hex(ax), out(" bx="), out_hex(bx), out(" cx="), out_hex(cx), out(" dx="), out_hex(dx);
    result_line(" carry", carry);
}

// A read of standard input with the fake in INT 21h's place, so the break
// comes while the read waits: the vector is written in the table itself,
// as no DOS call could put it back.
int read_through_fake_break(char* byte) {
    uint16_t* const vector21 = reinterpret_cast<uint16_t*>(0x21 * 4);
    uint16_t saved[2];
    asm volatile("xorw %%ax, %%ax\n\t"
                 "movw %%ax, %%fs\n\t"
                 "cli\n\t"
                 "movw %%fs:(%2), %%ax\n\t"
                 "movw %%ax, %0\n\t"
                 "movw %%fs:2(%2), %%ax\n\t"
                 "movw %%ax, %1\n\t"
                 "movw %3, %%fs:(%2)\n\t"
                 "movw %%cs, %%fs:2(%2)\n\t"
                 "sti"
                 : "=m"(saved[0]), "=m"(saved[1])
                 : "r"(vector21), "r"(uint16_t(uintptr_t(&fake_break)))
                 : "ax", "memory");
    const int n = os_read(OS_STDIN, byte, 1);
    asm volatile("xorw %%ax, %%ax\n\t"
                 "movw %%ax, %%fs\n\t"
                 "cli\n\t"
                 "movw %0, %%fs:(%2)\n\t"
                 "movw %1, %%fs:2(%2)\n\t"
                 "sti"
                 :
                 : "r"(saved[0]), "r"(saved[1]), "r"(vector21)
                 : "ax", "memory");
    return n;
}

char vector_tail[] = "\x09 vector23\r";

void op_break(const char* program) {
    const uint32_t system = get_vector(0x23);
    result_line("seen", os_break_seen());
    os_catch_breaks();
    const uint32_t ours = (uint32_t(dos_segment_of(nullptr)) << 16) | uint16_t(uintptr_t(&on_break));
    line("vector ", get_vector(0x23) == ours ? "ours" : "not ours");
    char byte;
    result_line("read", read_through_fake_break(&byte));  // the wait for standard input ends
    result_line("seen", os_break_seen());
    dos_break_seen = 0;
    const uint32_t saved = get_vector(FAKE_VECTOR);
    set_vector(FAKE_VECTOR, (uint32_t(dos_segment_of(nullptr)) << 16) | uint16_t(uintptr_t(&fake_break)));
    fake_break_call("write", 0x4000, 2);  // any other call is made again
    result_line("seen", os_break_seen());
    fake_break_call("read", 0x3F00, 0);   // a read not under way in the platform's wait too
    set_vector(FAKE_VECTOR, saved);
    line("key ", os_read_key() == OS_KEY_BREAK ? "break" : "other");
    result_line("stdin", os_read(OS_STDIN, &byte, 1));
    out_vector("system ", system);
    result_line("run", dos_exec(program, vector_tail, dos_segment_of(dos_env_table)));
    line("vector ", get_vector(0x23) == ours ? "ours" : "not ours");
}

}  // namespace

int program_main(int argc, char** argv) {
    argv = keep_arguments(argc, argv);  // read again after the commands it runs
    for (int i = 1; i < argc; ++i) {
        const char* op = argv[i];
        const char* a = i + 1 < argc ? argv[i + 1] : "";
        const char* b = i + 2 < argc ? argv[i + 2] : "";
        auto is = [op](const char* name) { return dos_length(name) == dos_length(op) && memcmp(op, name, dos_length(op)) == 0; };
        if (is("args")) {  // the words after it are only shown
            result_line("argc", argc);
            for (int k = 0; k < argc; ++k) line("[", argv[k], "]");
            return 0;
        } else if (is("get")) {
            const char* value = os_getenv(a);
            value ? line(a, "=", value) : line(a, " unset");
            ++i;
        } else if (is("set")) {
            op_set(a, b), i += 2;
        } else if (is("blank")) {
            op_set(a, ""), ++i;
        } else if (is("fit")) {
            op_fit(a, parse_number(b)), i += 2;
        } else if (is("free")) {
            result_line("free", table_free());
        } else if (is("dump")) {
            op_dump();
        } else if (is("create") || is("openr") || is("openw")) {
            op_open(op, a), ++i;
        } else if (is("attr")) {
            result_line("attr", os_get_attributes(a)), ++i;
        } else if (is("del")) {
            result_line("del", os_delete(a)), ++i;
        } else if (is("file")) {
            op_file(a), ++i;
        } else if (is("append")) {
            op_append(a, b), i += 2;
        } else if (is("cat")) {
            op_cat(a), ++i;
        } else if (is("lock")) {
            op_lock(a), ++i;
        } else if (is("anchors")) {
            op_anchors(a), ++i;
        } else if (is("texts")) {
            op_texts(a), ++i;
        } else if (is("block")) {
            op_block(parse_number(a)), ++i;
        } else if (is("fill")) {
            op_fill(a), ++i;
        } else if (is("run")) {
            op_run(os_getenv("COMSPEC"), a), ++i;
        } else if (is("interp")) {
            op_run(a, b), i += 2;
        } else if (is("keys")) {
            op_keys();
        } else if (is("console")) {
            result_line("console", os_is_console(int(parse_number(a)))), ++i;
        } else if (is("device")) {
            op_device(a), ++i;
        } else if (is("switch")) {
            char text[2] = {os_switch_char(), 0};
            line("switch ", text);
        } else if (is("crit")) {
            op_crit();
        } else if (is("critcall")) {
            op_crit_call(a, parse_number(b)), i += 2;
        } else if (is("break")) {
            op_break(argv[0]);
        } else if (is("vector23")) {
            out_vector("child ", get_vector(0x23));
        } else if (is("bigenv")) {
            op_bigenv(argv[0], parse_number(a)), ++i;
        } else if (is("squeeze")) {
            op_squeeze(argv[0], parse_number(a)), ++i;
        } else if (is("err")) {
            os_write(OS_STDERR, a, dos_length(a)), os_write(OS_STDERR, "\r\n", 2), ++i;
        } else if (is("exit")) {
            return int(parse_number(a));
        } else if (is("halt")) {
            line("halting");
            os_halt();
        } else {
            line("unknown op ", op);
            return 254;
        }
    }
    return 0;
}
