/*
 * Flushes the C streams and kills the current process on Windows; elsewhere returns the status
 * untouched.
 */
#include "ProgramEnd.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace ondiva {

int endProgram(int status)
{
#ifdef _WIN32
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), UINT(status));
#endif
    return status;
}

} // namespace ondiva
