// SIGTERM, SIGINT and SIGHUP: an orderly end in every mode, and a sure one.
//
// After CatchEndSignals a signal only asks for the end: the message loops see
// EndRequested() and close the window, no new box is shown, and a box on
// screen is taken down at once. Whatever the program is waiting for (a file,
// the X server, a box), a watchdog ends the process by the signal itself
// shortly after it arrived, so a daemon never waits on us. After the orderly
// end, FinishEndSignal ends the process the way stock modules end: killed by
// that signal (the default action), not with an exit status.
#pragma once

#include <sys/types.h>

namespace kv {

// Installs the handlers (once; later calls do nothing).
void CatchEndSignals();
// An end signal has arrived.
bool EndRequested();
// If one has: restores its default action and raises it again; does not return then.
void FinishEndSignal();

// A box's process group, taken down by an end signal; 0 when no box is shown.
void SetBoxProcessGroup(pid_t group);

}  // namespace kv
