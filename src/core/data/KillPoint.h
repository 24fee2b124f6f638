#pragma once

#include <QtGlobal>

// Crash points for the reliability tests. Every statement, commit and chunk write of a Db passes here first.
// When the process was started with PELMORA_KILL_AT=N it kills itself (SIGKILL, no clean-up of any kind) on
// reaching the N-th point, so that a test can stop an operation anywhere and check what the database kept.
// Without the variable nothing happens but the counting. Builds configured with PELMORA_KILL_POINTS=OFF leave it out.
namespace KillPoint {

#ifdef PELMORA_KILL_POINTS
void reach();
// Points passed so far in this process.
qint64 reached();
#else
inline void reach() {}
inline qint64 reached()
{
    return 0;
}
#endif

} // namespace KillPoint
