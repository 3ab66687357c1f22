#pragma once

namespace ondiva {

// Ends a program that has shown windows, once everything it owns has been
// closed and destroyed, with `status`.
//
// On Windows the C++ runtime of the MinGW build runs the main thread's
// thread-local destructors (Qt's animation timers among them, made by any
// busy progress bar) only after Qt itself has been unloaded, and those
// destructors can then wait forever: the window is gone but the process never
// ends. There the standard streams are flushed and the process ends at once,
// with nothing left to write: every file was written, synced and closed before.
// Elsewhere it returns `status` for main() to return.
int endProgram(int status);

} // namespace ondiva
