// copy.cpp: the normalised copy of a names database: what the lookup reads as meant, written as onbname writes it.
//
// The file is read raw, in blocks through the line buffer, and written as it
// comes except for three things: the addresses of each entry in a joined
// notation go bare, a byte order mark at the start goes, and so do the
// blanks that end an entry as an unguarded add writes it ("NAME<TAB><TAB>
// ADDRESS" and blanks) or fill a line by themselves; a line of an entry that
// an unguarded add withdrew goes whole. None of it may change what a PC gets or what the
// numbering counts. So only lines that one numbering read takes whole (126
// characters and the line feed) are looked at, as a shorter line moves
// where the later reads of a longer one start; a line with a carriage
// return inside it goes as it is (the lookup reads it otherwise than it
// stands), and so does everything from the first Ctrl-Z on, which nothing
// reads. With a numbering prefix, an address in which the numbering would
// count one of its numbers, bare (B12 in 00-0B-12-...) or as it is, stays
// as it is.
#include "nncheck/nncheck.h"
#include "platform/platform.h"
#include "runtime/stream.h"
#include "runtime/text.h"

namespace {
enum : unsigned { ROOM = LINE_BUFFER_SIZE - 1 };  // bytes read at a time; one more for a terminator

struct Copy {
    int in;
    int out;
    bool failed;
    unsigned pending;  // where in the buffer the bytes not yet written start
    const char* prefix;
    NncheckCopied* copied;
};

void write_out(Copy& c, const char* bytes, unsigned count) {
    if (!c.failed && count && os_write(c.out, bytes, count) != int(count)) c.failed = true;
}

// Writes the bytes of the buffer up to at that are still pending.
void flush_to(Copy& c, unsigned at) {
    if (at > c.pending) write_out(c, line_buffer + c.pending, at - c.pending);
    c.pending = at;
}

// The check's own entry: the copy is made once the check is done.
NncheckEntry& entry = nncheck_piece_entry;

// Whether the text of a line (its line end left out) is an entry as an
// unguarded add writes it, before its blanks: the name, two tabs, the
// address (bare, or made bare and upper case here).
bool is_unguarded_entry(const NncheckEntry& e, const char* text) {
    return e.is_address && !e.nameless && e.name == text && e.address == e.name + e.name_length + 2 &&
           e.name[e.name_length] == '\t' && e.name[e.name_length + 1] == '\t' && e.address + e.address_length == e.end;
}

// Whether the numbering would count a number of the prefix in the text.
bool holds_number(const Copy& c, const char* text, unsigned length) {
    if (!c.prefix[0]) return false;
    for (unsigned char& n : nncheck_numbers) n = 0;
    namesfile_mark_used_numbers(c.prefix, text, length, nncheck_numbers);
    bool any = false;
    for (unsigned char n : nncheck_numbers) any = any || n;
    return any;
}

// One line of the buffer, [start, start + length), its line end included;
// the byte behind it may be overwritten for the time of the look.
void copy_line(Copy& c, unsigned start, unsigned length) {
    char* const text = line_buffer + start;
    unsigned text_length = length;
    if (text_length && text[text_length - 1] == '\n') --text_length;
    if (text_length && text[text_length - 1] == '\r') --text_length;
    if (text_length + 1 >= NUMBERING_PIECE_SIZE) return;
    for (unsigned i = 0; i < text_length; ++i)
        if (text[i] == '\r') return;  // the lookup reads this line otherwise than it stands
    const char kept = text[text_length];
    text[text_length] = 0;
    if (!namesfile_is_comment(text)) {
        nncheck_entry(text, text_length, entry);
        const NncheckEntry& e = entry;
        NncheckAddressField field = {};
        for (bool first = e.is_address && !e.nameless; first || nncheck_next_address(e, field); first = false) {
            const char* at = first ? e.address : field.text;
            const unsigned at_length = first ? e.address_length : field.length;
            if (!first && !field.valid) continue;
            // Bare and upper case, as onbname writes an address.
            char* const digits = first ? entry.digits : field.digits;
            text_upcase(digits, ADDRESS_DIGITS);
            if (at_length == ADDRESS_DIGITS && text_find(at, ADDRESS_DIGITS, digits, ADDRESS_DIGITS)) continue;
            // Bare or joined, the numbering must read the same: nothing.
            if (holds_number(c, digits, ADDRESS_DIGITS) || holds_number(c, at, at_length)) {
                ++c.copied->kept_joined;
                continue;
            }
            flush_to(c, unsigned(at - line_buffer));
            write_out(c, digits, ADDRESS_DIGITS);
            c.pending = unsigned(at + at_length - line_buffer);
            ++c.copied->made_bare;
        }
        // The blanks at the end of an unguarded entry, or of a line of
        // blanks alone.
        unsigned kept_length = text_length;
        while (kept_length && text[kept_length - 1] == ' ') --kept_length;
        if (kept_length < text_length) {
            text[kept_length] = 0;
            bool unguarded = !kept_length;
            if (!unguarded) {
                nncheck_entry(text, kept_length, entry);
                unguarded = is_unguarded_entry(entry, text);
            }
            if (!kept_length && text_length >= NAMESFILE_WITHDRAWN_BLANKS) {
                flush_to(c, start);  // a withdrawn entry goes whole, its line end too
                c.pending = start + length;
                ++c.copied->withdrawn;
            } else if (unguarded) {
                flush_to(c, start + kept_length);
                c.pending = start + text_length;
                ++c.copied->blanks_cut;
            }
            text[kept_length] = ' ';
        }
    }
    text[text_length] = kept;
}
}  // namespace

bool nncheck_copy(const char* path, const char* out, const char* prefix, NncheckCopied& copied) {
    Copy c = {os_open_read(path), -1, false, 0, prefix, &copied};
    if (c.in < 0) {
        stream_printf(stream_err, "Couldn't open %s (read mode)\n", path);
        return false;
    }
    c.out = os_create(out);
    if (c.out < 0) {
        os_close(c.in);
        stream_printf(stream_err, "Can't open %s (write mode)\n", out);
        return false;
    }
    copied.mark_dropped = nncheck_skip_byte_order_mark(c.in);
    bool read_failed = false;
    bool past_data = false;  // a Ctrl-Z came: the rest goes as it is
    bool in_long_line = false;
    unsigned fill = 0;
    for (;;) {
        const int n = os_read(c.in, line_buffer + fill, ROOM - fill);
        if (n < 0) read_failed = true;
        if (n <= 0 && fill == 0) break;
        fill += n > 0 ? unsigned(n) : 0;
        const bool last = n <= 0;
        unsigned start = 0;
        c.pending = 0;
        while (start < fill && !past_data) {
            unsigned end = start;
            while (end < fill && line_buffer[end] != '\n' && line_buffer[end] != CTRL_Z) ++end;
            if (end < fill && line_buffer[end] == CTRL_Z) {
                if (!in_long_line) copy_line(c, start, end - start);
                past_data = true;
                break;
            }
            if (end == fill && !last) {
                if (start) break;  // the line goes on in the next block
                in_long_line = true;  // longer than a lookup read: as it is
                start = fill;
                break;
            }
            const unsigned length = end - start + (end < fill);
            if (!in_long_line) copy_line(c, start, length);
            in_long_line = false;
            start += length;
        }
        if (past_data) start = fill;
        flush_to(c, start);
        for (unsigned i = start; i < fill; ++i) line_buffer[i - start] = line_buffer[i];
        fill -= start;
        if (last) break;
    }
    os_close(c.in);
    const bool closed = os_close(c.out) >= 0;
    const bool written = !read_failed && !c.failed && closed;
    if (!written) {
        os_delete(out);
        stream_printf(stream_err, "Error while %s %s\n", read_failed ? "reading" : "writing to", read_failed ? path : out);
    }
    return written;
}
