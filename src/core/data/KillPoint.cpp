#include "data/KillPoint.h"

#ifdef PELMORA_KILL_POINTS

#include <QAtomicInteger>

#include <csignal>
#include <cstdlib>

namespace KillPoint {
namespace {

QAtomicInteger<qint64> g_reached;

qint64 killAt()
{
    // Read once: the variable belongs to the process, not to one connection.
    static const qint64 at = [] {
        const char* text = std::getenv("PELMORA_KILL_AT");
        return text ? std::atoll(text) : 0;
    }();
    return at;
}

} // namespace

void reach()
{
    const qint64 n = g_reached.fetchAndAddRelaxed(1) + 1;
    if (n == killAt() && n > 0)
        std::raise(SIGKILL);
}

qint64 reached()
{
    return g_reached.loadRelaxed();
}

} // namespace KillPoint

#endif
