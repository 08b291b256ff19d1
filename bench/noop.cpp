// noop.cpp: a command interpreter that does nothing at all, so a timed host run pays only for starting it.
//
// Static, without a C library: the exec maps one page and the process ends
// at its first instruction, where /bin/true would first load the C library.
#if defined(__x86_64__) && defined(__linux__)
extern "C" [[noreturn]] void _start() {
    asm volatile("movl $60, %eax\n\txorl %edi, %edi\n\tsyscall");  // exit(0)
    __builtin_unreachable();
}
#else
int main() { return 0; }
#endif
