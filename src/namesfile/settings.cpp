// settings.cpp: the workgroup and the description that an entry may give its PC beside the name.
//
// All of it runs between outside commands only (the lookup reads them, and
// the checks that follow it before the import): on DOS it takes no memory
// from a command.
#include "namesfile/namesfile.h"
#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

const char namesfile_workgroup_key[] = "WORKGROUP=";
const char namesfile_description_key[] = "DESCRIPTION=";
const char namesfile_description_fault[] = "A description has at most 48 printable characters";

OS_TRANSIENT_STAGE const char* namesfile_setting(const char* piece, unsigned kind, unsigned* length) {
    const unsigned key_length = kind == SETTING_DESCRIPTION ? sizeof "DESCRIPTION=" - 1 : sizeof "WORKGROUP=" - 1;
    const char* p = text_find(piece, text_length(piece),
                              kind == SETTING_DESCRIPTION ? namesfile_description_key : namesfile_workgroup_key,
                              key_length);
    // A key counts where a field begins; not in a remark, nor behind the
    // description, which runs to the end of the line.
    if (!p || p == piece || !text_is_space(p[-1])) return nullptr;
    const unsigned before = unsigned(p - piece);
    if (text_find(piece, before, "#", 1) || text_find(piece, before, namesfile_description_key, sizeof "DESCRIPTION=" - 1)) return nullptr;
    const char* value = p + key_length;
    const char* end = value;
    while (*end && (kind == SETTING_DESCRIPTION || !text_is_space(*end))) ++end;
    while (end > value && text_is_space(end[-1])) --end;
    *length = unsigned(end - value);
    return value;
}

const char* namesfile_take_workgroup(const char* value, unsigned length, Workgroup& out) {
    if (!text_copy_n(out, value, length)) return namesfile_name_too_long;
    return namesfile_name_fault(out);
}

const char* namesfile_check_description(const char* value, unsigned length) {
    if (length >= DESCRIPTION_SIZE) return namesfile_description_fault;
    for (const char* p = value; p < value + length; ++p)
        if (*p < ' ' || *p > '~') return namesfile_description_fault;
    return nullptr;
}

const char* namesfile_take_description(const char* value, unsigned length, Description& out) {
    const char* fault = namesfile_check_description(value, length);
    if (!fault) text_copy_n(out, value, length);
    return fault;
}

OS_TRANSIENT_STAGE const char* namesfile_read_settings(Stream* db, const LookupResult& found, Workgroup& group, Description& remark,
                                    const char** what) {
    unsigned length;
    *what = "workgroup";
    const char* value = namesfile_setting(line_buffer, SETTING_WORKGROUP, &length);
    const char* fault = value ? namesfile_take_workgroup(value, length, group) : nullptr;
    value = namesfile_setting(line_buffer, SETTING_DESCRIPTION, &length);
    if (fault || !value) return fault;
    *what = "description";
    // The piece as written: a byte order mark the walk passed over stands before it.
    const unsigned upper = text_length(line_buffer);
    const unsigned offset = unsigned(value - line_buffer);
    const unsigned n = stream_seek(db, found.start) ? stream_read_piece(db, line_buffer) : 0;
    if (n < upper) {
        *what = nullptr;  // a read that failed
        return "";
    }
    return namesfile_take_description(line_buffer + offset + (n - upper), length, remark);
}
