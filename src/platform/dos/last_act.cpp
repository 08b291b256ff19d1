// last_act.cpp: os_run_last on DOS: hands the resident part (last_act.S) the act and what it needs of the code above it.
#include "platform/dos/dos_internal.h"
#include "platform/dos/last_act.h"

// The texts of the act, one pointer after another, as last_act.S reads them.
static_assert(offsetof(OsLastAct, failed_end) == (LAST_ACT_TEXTS - 1) * sizeof(const char*) &&
                  offsetof(OsLastAct, command_line) == sizeof(const char*) &&
                  offsetof(OsLastAct, file_bytes) == 6 * sizeof(const char*),
              "the layout last_act.S reads");

struct DosLastMore {
    const char* reasons[LAST_REASONS];
    uint16_t env, env_bytes;
    char switch_char;
    uint8_t failed_status;
};
static_assert(offsetof(DosLastMore, env) == MORE_ENV && offsetof(DosLastMore, env_bytes) == MORE_ENV_BYTES &&
                  offsetof(DosLastMore, switch_char) == MORE_SWITCH_CHAR &&
                  offsetof(DosLastMore, failed_status) == MORE_STATUS,
              "the layout last_act.S reads");

// The room, sized here where the limits are: each text at most doubled by
// its CR LF, the system's texts short, the environment at most OS_ENV_MAX,
// and 15 bytes to align it; last_act.S fills it and puts its stack between.
struct DosLastRoom {
    uint16_t texts[LAST_TEXTS];
    DosExecBlock exec;
    char tail[OS_COMMAND_MAX + 5];
    uint16_t keep, saved_sp;
    uint8_t status;
    char area[LAST_ACT_TEXTS * (2 * OS_LAST_TEXT_MAX + 1) + LAST_REASONS * 32 + 15 + OS_ENV_MAX];
};
static_assert(offsetof(DosLastRoom, exec) == ROOM_EXEC && offsetof(DosLastRoom, tail) == ROOM_TAIL &&
                  offsetof(DosLastRoom, keep) == ROOM_KEEP && offsetof(DosLastRoom, saved_sp) == ROOM_SAVED_SP &&
                  offsetof(DosLastRoom, status) == ROOM_STATUS &&
                  offsetof(DosLastRoom, area) == ROOM_AREA,
              "the layout last_act.S writes");

extern "C" {
// com.ld lays .last_room over the code above the resident part.
__attribute__((section(".last_room"))) DosLastRoom dos_last_room;
[[noreturn]] void dos_last_act(const OsLastAct* act, const DosLastMore* more);
}

void os_run_last(const OsLastAct& act) {
    DosLastMore more;
    for (unsigned code = 0; code < LAST_REASONS; ++code) more.reasons[code] = os_error_text(int(code));
    more.env = uint16_t(uintptr_t(dos_env_table));
    more.env_bytes = uint16_t(dos_env_bytes());
    more.switch_char = os_switch_char();
    more.failed_status = uint8_t(act.failed_status);
    dos_last_act(&act, &more);
}
