// abortrun.cpp: ABORTRUN.COM, a test driver that ends at once through abort_with_logoff, so the DOS scenarios can watch the logoff and the halt.
#include "console/console.h"

int program_main(int, char**) { abort_with_logoff(); }
