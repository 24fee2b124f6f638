#include "Ctl.h"

#include <QMap>
#include <functional>

namespace {
using Command = std::function<int(const QStringList&, QTextStream&, QTextStream&, QTextStream&)>;

QMap<QString, Command>& commands()
{
    static QMap<QString, Command> map{{QStringLiteral("init-db"), Ctl::initDb},
                                      {QStringLiteral("encrypt"), Ctl::encrypt},
                                      {QStringLiteral("decrypt"), Ctl::decrypt},
                                      {QStringLiteral("server-config"), Ctl::serverConfig},
                                      {QStringLiteral("fsck"), Ctl::fsck},
                                      {QStringLiteral("user"), Ctl::user},
                                      {QStringLiteral("dept"), Ctl::dept},
                                      {QStringLiteral("import-users"), Ctl::importUsers},
                                      {QStringLiteral("backup"), Ctl::backup},
                                      {QStringLiteral("restore"), Ctl::restore},
                                      {QStringLiteral("import-dir"), Ctl::importDir},
                                      {QStringLiteral("index"), Ctl::index},
                                      {QStringLiteral("search"), Ctl::search}};
    return map;
}

void usage(QTextStream& s)
{
    s << "usage: pelmoractl COMMAND [options]\n"
         "  init-db --db URL [--admin-password P] [--system-password P] [--demo]\n"
         "      create the tables and seed rows in an empty database; passwords are 1 to 25 letters and\n"
         "      digits; URL is sqlite:PATH or\n"
         "      postgresql://user[:password]@host[:port]/db[?sslmode=require&...] (libpq parameters)\n"
         "  encrypt [--key K]    encipher standard input as the server page does\n"
         "  decrypt [--key K]    decipher standard input\n"
         "  server-config --db URL --port N [--out FILE] [--listen ADDR] [--split-time MIN]\n"
         "                [--tls-cert FILE --tls-key FILE] [--key K]\n"
         "      write a pelmora-server configuration file (to standard output without --out)\n"
         "  fsck --db URL\n"
         "      list documents whose stored chunks are incomplete and chunk rows without a document\n"
         "  user add|set|lock|list --db URL ...   accounts (pelmoractl user --help)\n"
         "  dept add|list --db URL ...            departments (pelmoractl dept --help)\n"
         "  import-users --db URL FILE.csv        accounts from a CSV file (pelmoractl import-users --help)\n"
         "  backup --db URL --out FILE            a consistent copy while clients work (pelmoractl backup --help)\n"
         "  restore --db URL --in FILE            a backup into an empty database (pelmoractl restore --help)\n"
         "  import-dir DIR --db URL --user CODE --folder PATH\n"
         "      a directory tree into a user's personal folders, resumable (pelmoractl import-dir --help)\n"
         "  index --db URL [--limit N] [--quiet]\n"
         "      read the text of new and changed documents into the search index (one pass; for cron)\n"
         "  search --db URL --user CODE [--name] TEXT\n"
         "      the documents of the user's personal folders holding TEXT, as the client finds them\n";
}
} // namespace

namespace Ctl {

int run(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        usage(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    const auto it = commands().constFind(args.first());
    if (it == commands().constEnd()) {
        err << "pelmoractl: unknown command \"" << args.first() << "\"\n";
        usage(err);
        return 2;
    }
    return (*it)(args.mid(1), in, out, err);
}

} // namespace Ctl
