// platform_dos.cpp: the platform through INT 21h, for a .COM built by g++ -m16 (CS = DS = ES = SS = PSP).
//
// DOS calls are asm statements with every register a "+" operand and CF read
// as a flag output; pointers are offsets in DS. Calls that report errors in
// CF go through int21_ax; those that leave CF alone read AX directly.
#include "platform/dos/dos_internal.h"

unsigned dos_env_capacity;

// EXEC may destroy SS:SP and DS (DOS 2.x): they are saved where CS reaches.
// Only asm names them, so link-time optimisation must keep them as they are.
#define DOS_ASM_NAMED __attribute__((used, externally_visible))
extern "C" {
DOS_ASM_NAMED uint32_t dos_exec_saved_esp;
DOS_ASM_NAMED uint16_t dos_exec_saved_ss;
DOS_ASM_NAMED uint16_t dos_exec_saved_ds;
// The break handler and its mark, the critical-error handler's notes
// (last_act.S, in the resident part), and the ending of a call that a
// critical error failed (start.S).
extern volatile uint8_t dos_break_seen;
extern volatile uint8_t dos_critical_cause;
void on_break();
[[noreturn]] void dos_drive_failed();
}

namespace {

// INT 21h with AX BX CX DX in and out; true when DOS reports success (CF
// clear). Inlined, so the registers are loaded straight from constants.
inline __attribute__((always_inline)) bool int21(uint16_t& ax, uint16_t& bx, uint16_t& cx, uint16_t& dx) {
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "memory");
    return !failed;
}

// A call that failed where the critical-error handler met a drive that
// failed ends the run there, with the drive and the cause (start.S): the
// program goes on with no call that the drive failed.
int checked(int result) {
    if (result < 0 && dos_critical_cause) dos_drive_failed();
    return result;
}

// The common case: AX on success, the DOS error code negated on failure.
__attribute__((noinline)) int int21_ax(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    return checked(int21(ax, bx, cx, dx) ? int(ax) : -int(ax));
}

int status_of(int result) { return result < 0 ? result : 0; }

uint16_t offset_of(const void* p) { return uint16_t(uintptr_t(p)); }

// Byte 0x40000000, length 1: far past any real data, so the lock never
// blocks a read of the file itself.
int lock_call(uint16_t ax, int handle) {
    uint16_t bx = uint16_t(handle), cx = 0x4000, dx = 0, si = 0, di = 1;
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di) : : "memory");
    return failed ? -int(ax) : 0;
}

// The environment entry "name=..." in the table, or null.
char* find_entry(const char* name, unsigned name_length) {
    for (char* entry = dos_env_table; *entry; entry += dos_length(entry) + 1) {
        unsigned i = 0;
        while (i < name_length && entry[i] == name[i]) ++i;
        if (i == name_length && entry[i] == '=') return entry;
    }
    return nullptr;
}

// Bytes of the table's strings, the closing empty string not counted.
unsigned env_used() {
    char* entry = dos_env_table;
    while (*entry) entry += dos_length(entry) + 1;
    return unsigned(entry - dos_env_table);
}

// The program's own INT 23h vector (offset, segment), zero until
// os_catch_breaks; DOS's is in the PSP, which every child gets back.
uint16_t own_break_handler[2];

bool breaks_caught() { return own_break_handler[1] != 0; }

__attribute__((noinline)) void set_break_vector(const uint16_t (&vector)[2]) {
    if (!breaks_caught()) return;
    uint16_t ax = 0x2523;
    asm volatile("pushw %%ds\n\t"
                 "movw %2, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 : "+a"(ax)
                 : "d"(vector[0]), "r"(vector[1])
                 : "memory");
}

DosExecBlock exec_block;

}  // namespace

unsigned dos_env_bytes() { return env_used() + 1; }

unsigned dos_length(const char* text) {
    unsigned n = 0;
    while (text[n]) ++n;
    return n;
}

void dos_write_text(int handle, const char* text) { os_write(handle, text, dos_length(text)); }

// ES names the block for AH=49h; compiled code needs ES = DS back.
void dos_free(uint16_t segment) {
    asm volatile("pushw %%es\n\t"
                 "movw %0, %%es\n\t"
                 "movb $0x49, %%ah\n\t"
                 "int $0x21\n\t"
                 "popw %%es"
                 :
                 : "r"(segment)
                 : "ax", "memory", "cc");
}

uint16_t dos_segment_of(const void* aligned) {
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    return uint16_t(ds + (offset_of(aligned) >> 4));
}

// Files are opened "deny none" (sharing bits 40h): the names database is
// held open by every PC that boots, and under SHARE or a network redirector
// a compatibility-mode open by one machine would refuse the others; the
// PCs that write guard themselves with the byte-range lock instead. DOS
// without SHARE ignores the sharing bits.
enum : uint16_t { OPEN_DENY_NONE = 0x40 };

int os_open_read(const char* path) { return int21_ax(0x3D00 | OPEN_DENY_NONE, 0, 0, offset_of(path)); }
// A drive that refuses writes may still grant a read/write open as a
// read-only one and fail only the first write (DOSBox's read-only drives
// do); a write-only open it refuses at once. So the write right is asked
// for first, and a handle that cannot write is never handed out as one
// that can: the names database's write test relies on that.
int os_open_write(const char* path) {
    int probe = int21_ax(0x3D01 | OPEN_DENY_NONE, 0, 0, offset_of(path));
    if (probe < 0) return probe;
    os_close(probe);
    return int21_ax(0x3D02 | OPEN_DENY_NONE, 0, 0, offset_of(path));
}
int os_create(const char* path) { return int21_ax(0x3C00, 0, 0, offset_of(path)); }
int os_create_new(const char* path) { return int21_ax(0x5B00, 0, 0, offset_of(path)); }

namespace {
// Device information: bit 7 a device, bit 0 or 1 the console's input or
// output, bit 6 clear on a device's input when a byte waits; 0 (a file) when DOS refuses the call.
uint16_t device_information(int handle) {
    uint16_t ax = 0x4400, bx = uint16_t(handle), cx = 0, dx = 0;
    return int21(ax, bx, cx, dx) ? dx : 0;
}
}  // namespace

// The read that a break ends (last_act.S: its handler comes back there).
extern "C" void dos_read_input();

namespace {
// AH=3Fh through dos_read_input; EBP and the top halves of ESI and EDI are
// kept here, whatever DOS did with them before it called the break handler.
int read_handle(int handle, void* buffer, unsigned count) {
    uint16_t ax, bx = uint16_t(handle), cx = uint16_t(count), dx = offset_of(buffer);
    bool failed;
    asm volatile("pushl %%ebp\n\t"
                 "callw dos_read_input\n\t"
                 "popl %%ebp"
                 : "=@ccc"(failed), "=a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 :
                 : "esi", "edi", "memory");
    return checked(failed ? -int(ax) : int(ax));
}
}  // namespace

// A .COM has under 64 KiB of data, so larger counts cannot occur.
// Standard input ends at a break: one that DOS meets while it waits ends
// the read (the handler), and one seen before ends every later read at
// once. A console that hands the keys over one by one (DOSBox) gives a
// Ctrl-C as the byte 3, where a DOS that checks for breaks calls the
// handler instead, and the word 0000 that a Ctrl-Break puts into the
// keyboard buffer as a byte 0 alone, where an extended key is a 0 with its
// scan code waiting behind it (the console's device information says a key
// waits): such a key is no character of the input, and both bytes go.
// Standard input is read a byte at a time, so such a byte comes first.
int os_read(int handle, void* buffer, unsigned count) {
    const bool input = handle == OS_STDIN;
    if (input && dos_break_seen) return 0;
    for (;;) {
        int n = read_handle(handle, buffer, count);
        if (!input || n <= 0 || !breaks_caught() || !os_is_console(OS_STDIN)) return n;
        const char c = *static_cast<const char*>(buffer);
        if (c == 0 && !(device_information(OS_STDIN) & 0x40)) {
            read_handle(OS_STDIN, buffer, 1);
            continue;
        }
        if (c != 0 && c != 3) return n;
        dos_break_seen = 1;
        return 0;
    }
}

int os_write(int handle, const void* buffer, unsigned count) {
    return int21_ax(0x4000, uint16_t(handle), uint16_t(count), offset_of(buffer));
}

// Out of line: its 32-bit offset in and out makes each inlined copy longer
// than a call.
__attribute__((noinline)) int32_t os_seek(int handle, int32_t offset, int whence) {
    uint32_t u = uint32_t(offset);
    uint16_t ax = uint16_t(0x4200 | whence), bx = uint16_t(handle), cx = uint16_t(u >> 16), dx = uint16_t(u);
    if (!int21(ax, bx, cx, dx)) return checked(-int(ax));
    return int32_t((uint32_t(dx) << 16) | ax);
}

int os_truncate_here(int handle) { return status_of(os_write(handle, "", 0)); }

int os_close(int handle) { return status_of(int21_ax(0x3E00, uint16_t(handle), 0, 0)); }
int os_delete(const char* path) { return status_of(int21_ax(0x4100, 0, 0, offset_of(path))); }

// An existence test: a drive that is not ready, or no disk, reads as a
// file that is not there (error 2), and the run goes on.
int os_get_attributes(const char* path) {
    uint16_t ax = 0x4300, bx = 0, cx = 0, dx = offset_of(path);
    if (int21(ax, bx, cx, dx)) return cx;
    if (!dos_critical_cause) return -int(ax);
    dos_critical_cause = 0;
    return -OS_ERR_FILE_NOT_FOUND;
}

// Standard input stays the handle it was at start, so its answer is asked
// once: it is asked at every key and every Enter, and DOSBox's answer for
// the console drops a word 0000 (a Ctrl-Break) at the head of the keyboard
// buffer.
bool os_is_console(int handle) {
    static uint8_t standard_input;  // 0 not asked yet, 1 not the console, 2 the console
    if (handle == OS_STDIN && standard_input) return standard_input == 2;
    const uint16_t info = device_information(handle);
    const bool console = (info & 0x80) && (info & 0x03);
    if (handle == OS_STDIN) standard_input = uint8_t(console + 1);
    return console;
}

bool os_is_device(int handle) { return device_information(handle) & 0x80; }

int os_lock(int handle) { return lock_call(0x5C00, handle); }
int os_unlock(int handle) { return lock_call(0x5C01, handle); }

// Counts changes of the BIOS tick count (low word at 0040:006C, moved on by
// the timer interrupt 18.2 times a second), idle in HLT between them; a
// change is a tick even across midnight's reset.
uint16_t os_ticks() {
    uint16_t now;
    asm volatile("movw $0x40, %%ax\n\tmovw %%ax, %%fs\n\tmovw %%fs:0x6c, %0" : "=r"(now) : : "ax");
    return now;
}

void os_sleep_ticks(unsigned ticks) {
    uint16_t last = os_ticks();
    while (ticks) {
        asm volatile("sti\n\thlt");
        const uint16_t now = os_ticks();
        if (now != last) {
            last = now;
            --ticks;
        }
    }
}

// Get date (AH=2Ah: CX year, DH month, DL day), then get time (AH=2Ch: CH
// hour, CL minute, DH second).
void os_clock(OsClock& now) {
    uint16_t ax = 0x2A00, bx = 0, cx = 0, dx = 0;
    int21(ax, bx, cx, dx);
    now.year = cx;
    now.month = dx >> 8;
    now.day = dx & 0xFF;
    ax = 0x2C00;
    int21(ax, bx, cx, dx);
    now.hour = cx >> 8;
    now.minute = cx & 0xFF;
    now.second = dx >> 8;
}

const char* os_getenv(const char* name) {
    unsigned n = dos_length(name);
    char* entry = find_entry(name, n);
    return entry ? entry + n + 1 : nullptr;
}

// Replaces or adds the entry; the table is left as it was when it has no room.
bool os_setenv(const char* name, const char* value) {
    unsigned name_length = dos_length(name);
    if (name_length == 0) return false;
    for (unsigned i = 0; i < name_length; ++i)
        if (name[i] == '=') return false;
    unsigned value_length = dos_length(value);
    unsigned used = env_used();
    char* old = find_entry(name, name_length);
    unsigned old_size = old ? dos_length(old) + 1 : 0;
    unsigned new_size = name_length + 1 + value_length + 1;
    if (used - old_size + new_size + 1 > dos_env_capacity) return false;
    if (old) {
        char* after = old + old_size;
        memmove(old, after, unsigned(dos_env_table + used - after));
        used -= old_size;
    }
    char* entry = dos_env_table + used;
    memcpy(entry, name, name_length);
    entry[name_length] = '=';
    memcpy(entry + name_length + 1, value, value_length + 1);
    entry[new_size] = 0;
    return true;
}

char os_switch_char() {
    uint16_t ax = 0x3700, bx = 0, cx = 0, dx = 0;
    int21(ax, bx, cx, dx);
    uint8_t c = uint8_t(dx);
    return (uint8_t(ax) == 0 && c > ' ' && c < 0x7F) ? char(c) : '/';
}

// INT 21h 48h fails while the program holds all memory (as it does from
// its start), so the block is cut to what the program keeps, as after each
// command, first. DOS gives the first free block that is large enough (its
// usual way), which is the one just past the program's: there the
// program's DS reaches it. A block anywhere else is given back.
char* os_block_take(unsigned size, unsigned* got) {
    const uint16_t kept = dos_kept_paragraphs();
    if (kept >= 0xFFF || int21_ax(0x4A00, kept, 0, 0) < 0) return nullptr;
    const uint16_t past = uint16_t(dos_segment_of(nullptr) + kept + 1);
    // Paragraphs from there to the end of DS's 64 KiB.
    uint16_t want = uint16_t(0x1000 - kept - 1);
    if (want > size / 16) want = uint16_t(size / 16);
    uint16_t ax = 0x4800, bx = want, cx = 0, dx = 0;
    // With too little free, BX is the largest block DOS has.
    if (!int21(ax, bx, cx, dx) && (ax = 0x4800, !int21(ax, bx, cx, dx))) return nullptr;
    if (ax != past) {
        dos_free(ax);
        return nullptr;
    }
    *got = unsigned(bx) * 16;
    return reinterpret_cast<char*>(uintptr_t(kept + 1) * 16);
}

void os_block_give(char* block) { dos_free(dos_segment_of(block)); }

// The block lies at the top of free memory (the last fit), so the one right
// past the program's, which os_block_take gives, stays free. The
// program's own block is cut to what it keeps first, as there.
OsFar os_far_take(unsigned bytes) {
    if (bytes > 0xFFFF || int21_ax(0x4A00, dos_kept_paragraphs(), 0, 0) < 0) return 0;
    uint16_t ax = 0x5800, bx = 0, cx = 0, dx = 0;
    const bool strategy_known = int21(ax, bx, cx, dx);
    const uint16_t strategy = ax;
    // Last fit, in whichever memory the strategy takes first.
    if (strategy_known) int21_ax(0x5801, uint16_t((strategy & 0xC0) | 2), 0, 0);
    ax = 0x4800, bx = uint16_t((bytes + 15) >> 4);
    const bool taken = int21(ax, bx, cx, dx);
    if (strategy_known) int21_ax(0x5801, strategy, 0, 0);
    return taken ? ax : 0;
}

// The block is the segment DOS gave it: DS (reading) or ES (writing) names
// it for one string move, back to the program's before compiled code runs.
void os_far_read(OsFar block, unsigned offset, void* to, unsigned n) {
    asm volatile("pushw %%ds\n\t"
                 "movw %w3, %%ds\n\t"
                 "rep movsb\n\t"
                 "popw %%ds"
                 : "+S"(offset), "+D"(to), "+c"(n)
                 : "r"(block)
                 : "memory");
}

void os_far_write(OsFar block, unsigned offset, const void* from, unsigned n) {
    asm volatile("pushw %%es\n\t"
                 "movw %w3, %%es\n\t"
                 "rep movsb\n\t"
                 "popw %%es"
                 : "+S"(from), "+D"(offset), "+c"(n)
                 : "r"(block)
                 : "memory");
}

int dos_exec(const char* program, const char* tail, uint16_t env_segment, uint16_t keep) {
    // EXEC fails with error 8 while the program holds all memory: the
    // child gets what the block does not keep.
    int result = int21_ax(0x4A00, keep, 0, 0);
    if (result < 0) return result;
    // The child gets the system's break handling, and the program its own back.
    set_break_vector(dos_psp.break_vector);
    uint16_t ds = dos_segment_of(nullptr);
    exec_block = DosExecBlock{env_segment, offset_of(tail), ds, offset_of(dos_psp.fcb1), ds, offset_of(dos_psp.fcb2), ds};
    uint16_t ax = 0x4B00, bx = offset_of(&exec_block), dx = offset_of(program);
    bool failed;
    asm volatile("pushl %%ebp\n\t"
                 "movl %%esp, %%cs:dos_exec_saved_esp\n\t"
                 "movw %%ss, %%cs:dos_exec_saved_ss\n\t"
                 "movw %%ds, %%cs:dos_exec_saved_ds\n\t"
                 "int $0x21\n\t"
                 "movw %%cs:dos_exec_saved_ss, %%ss\n\t"  // SP is loaded right after SS
                 "movl %%cs:dos_exec_saved_esp, %%esp\n\t"
                 "movw %%cs:dos_exec_saved_ds, %%ds\n\t"
                 "pushw %%ds\n\t"
                 "popw %%es\n\t"
                 "popl %%ebp"
                 : "=@ccc"(failed), "+a"(ax), "+b"(bx), "+d"(dx)
                 :
                 : "ecx", "esi", "edi", "memory");
    set_break_vector(own_break_handler);
    // The child inherits the critical-error handler: what it noted was the
    // child's. A critical error that failed EXEC ends the run only once the
    // caller has taken its memory back (the block ends below the storage
    // the ending wipes).
    if (!failed) dos_critical_cause = 0;
    return failed ? -int(ax) : 0;
}

extern "C" {
extern char __transient_start[];  // com.ld: the transient storage, then the constant data
// take_back.S: the block, the table, the transient storage and the constant
// data back once a command has run; the program ends when they cannot be.
void dos_take_back(unsigned env_bytes, const char* program_path, unsigned paragraphs);
}

// The tail COMMAND.COM expects: count, switch character, "c ", the line, CR.
// It lives on the stack, below the caller once this returns, where the wipe
// of a secret's traces clears the stack.
//
// While the interpreter runs the block keeps neither the transient storage
// nor the constant data behind it: the environment table moves down to
// where that storage begins and the block ends behind it. Afterwards
// (take_back.S) the memory is taken back, the table moved up again, the
// storage zeroed (no copy of what a child left there stays) and the
// constant data read again from the program's file. Without the file's
// path (no environment at start) the block keeps all.
int os_run_interpreter(const char* interpreter, const char* command_line) {
    char tail[OS_COMMAND_MAX + 5];  // count, /c and blank, line, CR
    unsigned n = dos_length(command_line);
    if (n > OS_COMMAND_MAX) return -OS_ERR_INVALID_FUNCTION;
    tail[0] = char(n + 3);
    tail[1] = os_switch_char();
    tail[2] = 'c';
    tail[3] = ' ';
    memcpy(tail + 4, command_line, n);
    tail[4 + n] = '\r';
    const unsigned env_bytes = dos_env_bytes();
    const char* const path = dos_program_path();
    char* const env = path[0] ? __transient_start : dos_env_table;
    // COMSPEC's value lies in the table: the path goes down with it.
    const unsigned place = unsigned(interpreter - dos_env_table);
    const char* program = place < env_bytes ? env + place : interpreter;
    memmove(env, dos_env_table, env_bytes);
    const int result = dos_exec(program, tail, dos_segment_of(env), uint16_t((offset_of(env) + env_bytes + 15) >> 4));
    dos_take_back(env_bytes, path, dos_kept_paragraphs());
    return checked(result);
}

namespace {
// INT 16h AH=01h: the next key of the BIOS keyboard buffer, left there;
// false when the buffer is empty.
bool bios_next_key(uint16_t& key) {
    uint16_t ax = 0x0100;
    bool none;
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(none) : : "memory");
    key = ax;
    return !none;
}

void bios_take_key() {
    uint16_t ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
}
}  // namespace

// A redirected standard input is read as a file: AH=07h would return 0Ah
// forever past its end. The console's keys are taken from the BIOS
// (INT 16h), where no DOS looks for a Ctrl-C among them (a kernel's AH=07h
// may: FreeDOS's calls the break handler for it). The buffer is watched,
// idle, until a key is there: a Ctrl-Break puts the word 0000 into it, the
// break; any other key with no character (0 beside its scan code) comes as
// 0, then its scan code, as DOS hands extended keys over.
int os_read_key() {
    static int16_t scan_code = -1;  // the scan code still to hand over, or -1
    if (dos_break_seen) return OS_KEY_BREAK;
    if (!os_is_console(OS_STDIN)) {
        unsigned char c;
        if (os_read(OS_STDIN, &c, 1) == 1) return c;
        return dos_break_seen ? OS_KEY_BREAK : -1;
    }
    if (scan_code >= 0) {
        const int code = scan_code;
        scan_code = -1;
        return code;
    }
    uint16_t key;
    while (!bios_next_key(key)) asm volatile("sti\n\thlt");
    bios_take_key();
    if (key == 0 && breaks_caught()) {
        dos_break_seen = 1;
        return OS_KEY_BREAK;
    }
    if (uint8_t(key) == 0) scan_code = int16_t(key >> 8);
    return uint8_t(key);
}

namespace {
// The BIOS keyboard buffer (0040:001A head, 001C tail, 0080-0082 its
// bounds) keeps every key it handed out: its free slots, from the tail
// round to the head, are zeroed; keys typed ahead and not read yet stay.
void wipe_keyboard_ring() {
    asm volatile("pushw %%ds\n\t"
                 "pushfw\n\t"
                 "movw $0x40, %%bx\n\t"
                 "movw %%bx, %%ds\n\t"
                 "cli\n\t"
                 "movw 0x1c, %%bx\n"
                 "1:\n\t"
                 "movw %%ax, (%%bx)\n\t"
                 "incw %%bx\n\t"
                 "incw %%bx\n\t"
                 "cmpw 0x82, %%bx\n\t"
                 "jb 2f\n\t"
                 "movw 0x80, %%bx\n"
                 "2:\n\t"
                 "cmpw 0x1a, %%bx\n\t"
                 "jne 1b\n\t"
                 "popfw\n\t"
                 "popw %%ds"
                 :
                 : "a"(0)
                 : "bx", "memory", "cc");
}

// Every free block of the memory control block chain (AH=52h: the first
// block's segment is the word before ES:BX): the children that ran are
// gone, their PSPs, command tails and buffers are not. A block header is
// 'M' (more follow) or 'Z', its owner at 1 (0: free), its size in
// paragraphs at 3.
void wipe_free_blocks() {
    asm volatile("pushw %%es\n\t"
                 "movb $0x52, %%ah\n\t"
                 "int $0x21\n\t"
                 "movw %%es:-2(%%bx), %%dx\n\t"
                 "xorw %%ax, %%ax\n"
                 "1:\n\t"
                 "movw %%dx, %%es\n\t"
                 "incw %%dx\n\t"
                 "movw %%es:3, %%bx\n\t"
                 "movb %%es:0, %%cl\n\t"
                 "pushw %%cx\n\t"
                 "cmpw $0, %%es:1\n\t"
                 "jne 4f\n\t"
                 "jmp 3f\n"
                 "2:\n\t"
                 "movw %%dx, %%es\n\t"
                 "xorw %%di, %%di\n\t"
                 "movw $8, %%cx\n\t"
                 "rep stosw\n\t"
                 "incw %%dx\n\t"
                 "decw %%bx\n"
                 "3:\n\t"
                 "testw %%bx, %%bx\n\t"
                 "jnz 2b\n"
                 "4:\n\t"
                 "addw %%bx, %%dx\n\t"
                 "popw %%cx\n\t"
                 "cmpb $0x4d, %%cl\n\t"
                 "je 1b\n\t"
                 "popw %%es"
                 :
                 :
                 : "ax", "bx", "cx", "dx", "di", "memory", "cc");
}

extern "C" char __stack_bottom[];  // com.ld

// The stack below the running code: the frames of the key reader and of
// the formatter that built the command are gone, their bytes are not. An
// interrupt taken meanwhile is done with the bytes it pushes there before
// the stores go on.
void wipe_dead_stack() {
    char* bottom = __stack_bottom;
    asm volatile("movw %%sp, %%cx\n\t"
                 "subw %%di, %%cx\n\t"
                 "rep stosb"
                 : "+D"(bottom)
                 : "a"(0)
                 : "cx", "memory");
}
}  // namespace

// Named in C for start.S too, whose endings wipe before they end the run.
extern "C" void dos_wipe_traces() {
    wipe_keyboard_ring();
    wipe_free_blocks();
    wipe_dead_stack();  // last: the others' frames are gone by then
}

void os_wipe_traces() { dos_wipe_traces(); }

extern "C" void on_critical_error();  // last_act.S, in the resident part

void os_install_critical_error_handler() {
    int21_ax(0x2524, 0, 0, offset_of(reinterpret_cast<const void*>(&on_critical_error)));
}

void os_catch_breaks() {
    own_break_handler[0] = offset_of(reinterpret_cast<const void*>(&on_break));
    own_break_handler[1] = dos_segment_of(nullptr);
    set_break_vector(own_break_handler);
}

bool os_break_seen() { return dos_break_seen; }

void os_exit(int status) {
    int21_ax(uint16_t(0x4C00 | uint8_t(status)), 0, 0, 0);
    for (;;) {}
}

void os_halt() {
    for (;;) asm volatile("sti\n\thlt");
}
