// format_checked.cpp: a call of each message macro that packs its format, compiled by format_checked.cmake.
//
// As it stands the file compiles. With WRONG=k the k-th call passes an int
// where its format takes a string, which must fail the build: a packed
// call's format is still checked against its arguments.
#include "console/console.h"
#include "nncheck/nncheck.h"
#include "runtime/format.h"
#include "runtime/stream.h"

#ifndef WRONG
#define WRONG 0
#endif

template <int K>
auto argument() {
    if constexpr (K == WRONG)
        return 1;
    else
        return "text";
}

void calls(bool fail);
void calls(bool fail) {
    char buffer[32];
    stderr_printf("%s\n", argument<1>());
    stream_printf(stream_out, "%s\n", argument<2>());
    text_format(buffer, "%s", argument<3>());
    nncheck_printf("%s\n", argument<4>());
    if (fail) fail_and_exit("%s\n", argument<5>());
    tell_open_failed("%s\n", argument<7>(), "%s\n", argument<8>());
    fail_and_logoff("%s\n", argument<6>());
}
