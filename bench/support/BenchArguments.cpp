/*
 * Reads benchmark options from the argument list, taking each option's value from the argument
 * right after its name.
 */
#include "BenchArguments.h"

#include <QCoreApplication>

namespace BenchArguments {

int number(const QStringList& args, const QString& name, int fallback)
{
    const int i = args.indexOf(name);
    // A name given last, with nothing after it, also yields fallback; non-numeric text reads as 0.
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : fallback;
}

QString serverProgram(const QStringList& args)
{
    const int i = args.indexOf(QStringLiteral("--server"));
    return i >= 0 && i + 1 < args.size()
               ? args.at(i + 1)
               : QCoreApplication::applicationDirPath() + QStringLiteral("/../src/pelmora-server");
}

} // namespace BenchArguments
