#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

// The operator tool's texts are Chinese source texts (Pelmoractl::tr), translated by the catalogue of the desktop's
// language as the client's are. Tab-separated record lines that scripts read stay the same in every language.
class Pelmoractl
{
    Q_DECLARE_TR_FUNCTIONS(Pelmoractl)
};

// The operator tool's commands. Each returns the process exit status and writes its one-line reason for a
// failure to err.
namespace Ctl {
// Dispatches "pelmoractl COMMAND ..." (arguments without the program name).
int run(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
// The usage of one command as its --help prints it; empty for an unknown command.
QString help(const QString& command);

int initDb(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
int encrypt(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
int decrypt(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
int serverConfig(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
// Lists the documents whose stored chunks are incomplete and chunk rows without a document; 1 when any.
int fsck(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
// Accounts, departments and the CSV import of accounts (UserCommands.cpp).
int user(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
int dept(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
int importUsers(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
// Operator work on a running installation: whole-database backup and restore, a file share brought in.
int backup(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
int restore(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
int importDir(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
// The content index: one indexing pass (for cron), and a user's search as the client makes it
// (SearchCommands.cpp).
int index(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
int search(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
// Per-user mode on PostgreSQL: converts, converts back, or tells the mode (PerUserCommand.cpp).
int perUser(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);
} // namespace Ctl
