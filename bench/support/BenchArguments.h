#pragma once

#include <QString>
#include <QStringList>

// The command line of the benchmark programs.
namespace BenchArguments {

// The whole number after name ("--seconds 15"), or fallback when it is not given.
int number(const QStringList& args, const QString& name, int fallback);
// The pelmora-server to start: the one after --server, else the one built beside the benchmarks.
QString serverProgram(const QStringList& args);

} // namespace BenchArguments
