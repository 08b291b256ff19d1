/* last_act.h: the layout that os_run_last (last_act.cpp) and the resident part (last_act.S) share. */
#pragma once

/* The texts the resident part copies down, in this order: the ten of
   OsLastAct (platform.h), as its fields stand, then the system's text for
   each error code below LAST_REASONS. */
#define LAST_ACT_TEXTS 10
#define LAST_REASONS 12
#define LAST_TEXTS (LAST_ACT_TEXTS + LAST_REASONS)

/* What os_run_last hands over besides the act: the reasons' pointers, then
   the environment, its bytes, the switch character and the failed status. */
#define MORE_ENV (4 * LAST_REASONS)
#define MORE_ENV_BYTES (MORE_ENV + 2)
#define MORE_SWITCH_CHAR (MORE_ENV_BYTES + 2)
#define MORE_STATUS (MORE_SWITCH_CHAR + 1)

/* The room, at dos_last_room: the offsets of the copies, the exec block,
   the command tail, the paragraphs to keep, the saved stack pointer and
   the status; then the copies, the resident stack and
   the environment. */
#define ROOM_TEXTS 0
#define ROOM_EXEC (2 * LAST_TEXTS)
#define ROOM_TAIL (ROOM_EXEC + 14)
#define ROOM_KEEP (ROOM_TAIL + 128)
#define ROOM_SAVED_SP (ROOM_KEEP + 2)
#define ROOM_STATUS (ROOM_SAVED_SP + 2)
#define ROOM_AREA (ROOM_STATUS + 1)

/* Where each text's copy is found. */
#define TEXT_INTERPRETER (dos_last_room + ROOM_TEXTS + 2 * 0)
#define TEXT_COMMAND_LINE (dos_last_room + ROOM_TEXTS + 2 * 1)
#define TEXT_DELETE_PATH (dos_last_room + ROOM_TEXTS + 2 * 2)
#define TEXT_NOT_STARTED_HEAD (dos_last_room + ROOM_TEXTS + 2 * 3)
#define TEXT_NOT_STARTED_TAIL (dos_last_room + ROOM_TEXTS + 2 * 4)
#define TEXT_FILE_PATH (dos_last_room + ROOM_TEXTS + 2 * 5)
#define TEXT_FILE_BYTES (dos_last_room + ROOM_TEXTS + 2 * 6)
#define TEXT_NOT_CREATED (dos_last_room + ROOM_TEXTS + 2 * 7)
#define TEXT_NOT_WRITTEN (dos_last_room + ROOM_TEXTS + 2 * 8)
#define TEXT_FAILED_END (dos_last_room + ROOM_TEXTS + 2 * 9)
#define TEXT_REASONS (dos_last_room + ROOM_TEXTS + 2 * LAST_ACT_TEXTS)
