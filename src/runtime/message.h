// message.h: message formats packed at compile time into codes for common words, which the formatter expands.
//
// MESSAGE("...") is a pointer to a packed copy of a literal format in
// read-only data; the literal itself is never emitted. A byte 0x80 + k of a
// packed text stands for the k-th word of message_words, and the formatter
// writes the word as literal text. A conversion ("%s", "%02d", "%%") stays
// as written, so the formatter reads the same conversions as in the literal.
// Two call sites with the same literal share one packed copy.
#pragma once

#include "runtime/message_words.h"

enum : unsigned { MESSAGE_FIRST_CODE = 0x80, MESSAGE_CODES = 128 };

// Whether a byte of a packed text stands for a word.
constexpr bool message_is_code(char c) { return static_cast<unsigned char>(c) >= MESSAGE_FIRST_CODE; }

// Where each word of the table starts, and its length: for the packer.
struct MessageWordIndex {
    unsigned count;
    unsigned start[MESSAGE_CODES];
    unsigned length[MESSAGE_CODES];
    unsigned end;  // where the words read end: the table's own NUL when all were read
};

constexpr MessageWordIndex message_word_index() {
    MessageWordIndex index{};
    while (index.count < MESSAGE_CODES && message_words[index.end]) {
        unsigned n = 0;
        while (message_words[index.end + n]) ++n;
        index.start[index.count] = index.end;
        index.length[index.count] = n;
        ++index.count;
        index.end += n + 1;
    }
    return index;
}
inline constexpr MessageWordIndex message_index = message_word_index();
static_assert(message_index.end + 1 == sizeof message_words,
              "the word table holds at most 128 words, none empty, each ending with a NUL");

// The length of the conversion that starts with the '%' at plain[i]: '%',
// an optional '0', digits, and the conversion's own character.
constexpr unsigned message_conversion_length(const char* plain, unsigned i, unsigned n) {
    unsigned j = i + 1;
    if (j < n && plain[j] == '0') ++j;
    while (j < n && plain[j] >= '0' && plain[j] <= '9') ++j;
    return (j < n ? j + 1 : j) - i;
}

// Packs the n bytes of plain into out (n bytes at most): the shortest
// packing, found from the end backwards. best and choice have room for
// n + 1 entries. Returns the packed length. plain holds no byte above 127,
// which would read as a code.
constexpr unsigned message_pack(const char* plain, unsigned n, char* out, unsigned* best, unsigned* choice) {
    best[n] = 0;
    for (unsigned i = n; i-- > 0;) {
        if (plain[i] == '%') {
            const unsigned length = message_conversion_length(plain, i, n);
            best[i] = best[i + length] + length;
            choice[i] = 0;
            continue;
        }
        best[i] = best[i + 1] + 1;
        choice[i] = 0;
        for (unsigned k = 0; k < message_index.count; ++k) {
            const unsigned length = message_index.length[k];
            if (length > n - i || best[i + length] + 1 >= best[i]) continue;
            const char* word = message_words + message_index.start[k];
            unsigned j = 0;
            while (j < length && plain[i + j] == word[j]) ++j;
            if (j < length) continue;
            best[i] = best[i + length] + 1;
            choice[i] = k + 1;
        }
    }
    unsigned length = 0;
    for (unsigned i = 0; i < n;) {
        if (choice[i]) {
            out[length++] = char(MESSAGE_FIRST_CODE + choice[i] - 1);
            i += message_index.length[choice[i] - 1];
        } else if (plain[i] == '%') {
            for (unsigned end = i + message_conversion_length(plain, i, n); i < end;) out[length++] = plain[i++];
        } else {
            out[length++] = plain[i++];
        }
    }
    return length;
}

// A literal of N bytes (its NUL included), packed.
template <unsigned N>
struct MessagePacking {
    char text[N];
    unsigned best[N];
    unsigned choice[N];
    unsigned length;
};
template <unsigned N>
constexpr MessagePacking<N> message_packing(const char (&plain)[N]) {
    MessagePacking<N> p{};
    p.length = message_pack(plain, N - 1, p.text, p.best, p.choice);
    return p;
}

// One packed text, named by its bytes: the same text is the same object.
template <char... Bytes>
struct MessageText {
    static constexpr char text[sizeof...(Bytes) + 1] = {Bytes..., 0};
};

// Literal is a type whose text() gives the literal.
template <typename Literal>
inline constexpr auto message_packing_of = message_packing(Literal::text());

// No byte of a literal may be above 127: it would read as a code.
template <unsigned N>
constexpr bool message_is_plain(const char (&plain)[N]) {
    for (unsigned i = 0; i + 1 < N; ++i)
        if (message_is_code(plain[i])) return false;
    return true;
}

// 0, 1, ... N-1 as a pack (the C++ library's own, <utility>, is not freestanding).
template <unsigned... I>
struct MessageIndices {};
template <unsigned N, unsigned... I>
struct MessageCount : MessageCount<N - 1, N - 1, I...> {};
template <unsigned... I>
struct MessageCount<0, I...> {
    using type = MessageIndices<I...>;
};

template <typename Literal, unsigned... I>
constexpr const char* message_text(MessageIndices<I...>) {
    static_assert(message_is_plain(Literal::text()), "a message holds a byte above 127");
    return MessageText<message_packing_of<Literal>.text[I]...>::text;
}

#define MESSAGE(literal)                                                                              \
    ([] {                                                                                             \
        struct Literal {                                                                              \
            static constexpr auto& text() { return literal; }                                         \
        };                                                                                            \
        return message_text<Literal>(typename MessageCount<message_packing_of<Literal>.length>::type()); \
    }())

// Never defined nor called: g++ checks a packed call's format against its
// arguments through this declaration, in an operand that is not evaluated.
int message_format_check(const char* format, ...) __attribute__((format(printf, 1, 2)));
#define MESSAGE_CHECK(...) static_cast<void>(sizeof(message_format_check(__VA_ARGS__)))
