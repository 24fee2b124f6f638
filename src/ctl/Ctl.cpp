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
                                      {QStringLiteral("search"), Ctl::search},
                                      {QStringLiteral("per-user"), Ctl::perUser}};
    return map;
}

void usage(QTextStream& s)
{
    s << Pelmoractl::tr(
        "用法：pelmoractl 命令 [选项]\n"
        "  init-db --db URL [--admin-password P] [--system-password P] [--demo] [--shared-account]\n"
        "      在空数据库中建表并写入初始数据；密码为 1 到 25 个字母和数字；URL 为 sqlite:PATH 或\n"
        "      postgresql://user[:password]@host[:port]/db[?sslmode=require&...]（libpq 参数）\n"
        "  encrypt [--key K]    按服务器页面的方式加密标准输入\n"
        "  decrypt [--key K]    解密标准输入\n"
        "  server-config --db URL --port N [--out FILE] [--listen ADDR] [--split-time MIN]\n"
        "                [--tls-cert FILE --tls-key FILE] [--key K]\n"
        "      写出 pelmora-server 的配置文件（没有 --out 时写到标准输出）\n"
        "  fsck --db URL [--deep]\n"
        "      列出存储块不完整的文档和没有文档的存储块；--deep 另读出每个文档的内容与校验和核对\n"
        "  user add|set|lock|list --db URL ...   帐号（pelmoractl user --help）\n"
        "  dept add|list --db URL ...            部门（pelmoractl dept --help）\n"
        "  import-users --db URL FILE.csv        从 CSV 文件导入帐号（pelmoractl import-users --help）\n"
        "  backup --db URL --out FILE            在客户端工作时做一致的备份（pelmoractl backup --help）\n"
        "  restore --db URL --in FILE            把备份恢复到空数据库（pelmoractl restore --help）\n"
        "  import-dir DIR --db URL --user CODE --folder PATH\n"
        "      把目录树导入用户的个人文件夹，可中断后续做（pelmoractl import-dir --help）\n"
        "  index --db URL [--limit N] [--quiet]\n"
        "      把新文档和修改过的文档的文字读入搜索索引（一遍；供 cron 使用）\n"
        "  search --db URL --user CODE [--name] TEXT\n"
        "      用户个人文件夹中含有 TEXT 的文档，与客户端查到的相同\n"
        "  per-user on|off|status --db URL\n"
        "      PostgreSQL 按用户模式：每个帐号以自己的数据库角色登录，由数据库检查权限（pelmoractl per-user --help）\n"
        "每个命令都有 --help。\n");
}

QString commandHelp(const QString& command)
{
    if (command == QLatin1String("init-db"))
        return Pelmoractl::tr(
            "用法：pelmoractl init-db --db URL [--admin-password P] [--system-password P] [--demo]\n"
            "                          [--shared-account]\n"
            "  在空数据库中建立全部表、索引和初始数据\n"
            "  （部门 1、Admin 和 system 帐号、功能权限树、空白模板）。\n"
            "  URL 为 sqlite:PATH 或 postgresql://user[:password]@host[:port]/db[?sslmode=require&...]。\n"
            "  命令行上没有给出的密码会询问（终端上不回显，否则读标准输入）；密码为 1 到 25 个字母和数字。\n"
            "  --demo 另加演示数据。已有表的数据库会被拒绝，不作改动。\n"
            "  PostgreSQL 数据库建好后即转为按用户模式（同 per-user on），Admin 和 system 可立即登录；\n"
            "  --shared-account 保留所有客户端共用一个数据库帐号的方式。\n"
            "  退出状态：0 完成，1 建表失败，2 用法错误。\n");
    if (command == QLatin1String("encrypt") || command == QLatin1String("decrypt"))
        return Pelmoractl::tr("用法：pelmoractl encrypt [--key K]\n"
                              "      pelmoractl decrypt [--key K]\n"
                              "  读入整个标准输入，按服务器页面的方式加密（或解密）后写到标准输出。\n"
                              "  不给 --key 时使用默认密钥。退出状态：0 完成，2 用法错误。\n");
    if (command == QLatin1String("server-config"))
        return Pelmoractl::tr(
            "用法：pelmoractl server-config --db URL --port N [--out FILE] [--listen ADDR] [--split-time MIN]\n"
            "                             [--tls-cert FILE --tls-key FILE] [--key K]\n"
            "  写出 pelmora-server 的配置文件：没有 --out 时写到标准输出，有 --out 时\n"
            "  写入 FILE（只有所有者可读）。\n"
            "  URL 不能带参数（服务器页面传不过去）；sqlite 文件的路径写成绝对路径。\n"
            "  退出状态：0 完成，1 无法写文件，2 用法错误。\n");
    if (command == QLatin1String("fsck"))
        return Pelmoractl::tr("用法：pelmoractl fsck --db URL [--deep]\n"
                              "  不读内容，检查存储的文档：\n"
                              "  每个存储块不完整的文档和每个没有文档的存储块各列一行。\n"
                              "  --deep 另读出每个有校验和的文档的全部内容，与写入时的校验和核对，\n"
                              "  列出不符的文档（编号和名称）。\n"
                              "  数据库不作任何改动。退出状态：0 没有问题，1 发现问题，2 无法检查\n"
                              "  （也包括没有完成的恢复）。\n");
    if (command == QLatin1String("index"))
        return Pelmoractl::tr("用法：pelmoractl index --db URL [--limit N] [--quiet]\n"
                              "  把新文档和修改过的文档的文字读入搜索索引，做一遍（供 cron 使用）；--limit 限定本遍\n"
                              "  最多读的文档数，--quiet 不列出每个文档。退出状态：0 完成，1 中途失败，2 用法错误。\n");
    if (command == QLatin1String("search"))
        return Pelmoractl::tr(
            "用法：pelmoractl search --db URL --user CODE [--name] TEXT\n"
            "  用户个人文件夹中文字（加 --name 时为名称或关键字）含有 TEXT 的文档，与客户端在“我的文件夹”中\n"
            "  查到的相同：每个文档一行，为编号、名称和匹配的片段。\n"
            "  退出状态：0 完成，1 查找失败，2 用法错误。\n");
    if (command == QLatin1String("user"))
        return Pelmoractl::tr(
            "用法：pelmoractl user add --db URL --account A --name N [--dept ID|PATH] [--position P] [--manager 0|1]\n"
            "                          [--generate-password] [--as ACCOUNT]\n"
            "      pelmoractl user set --db URL --account A [--name N] [--dept ID|PATH] [--position P] [--manager "
            "0|1]\n"
            "                          [--password] [--as ACCOUNT]\n"
            "      pelmoractl user lock --db URL --account A [--unlock] [--as ACCOUNT]\n"
            "      pelmoractl user list --db URL\n"
            "  add 从终端读入密码（不回显），或读标准输入的第一行；加 --generate-password 时生成一个密码并只显示\n"
            "  这一次。set --password 以同样方式读入新密码。帐号只保留字母和数字，报告中是保存的帐号。\n"
            "  lock 把帐号设为离职（不能再登录），--unlock 取消。Admin 不能设为离职。\n"
            "  --dept 为部门编号或如 总公司/技术部 的路径\n"
            "  （没有的部门会新建）。\n"
            "  退出状态：0 完成，1 被拒绝，2 用法错误。\n");
    if (command == QLatin1String("dept"))
        return Pelmoractl::tr("用法：pelmoractl dept add --db URL --path 总公司/技术部 [--as ACCOUNT]\n"
                              "      pelmoractl dept list --db URL\n"
                              "  add 新建路径中所有没有的部门；list 列出部门树及编号。\n"
                              "  退出状态：0 完成，1 被拒绝，2 用法错误。\n");
    if (command == QLatin1String("import-users"))
        return Pelmoractl::tr(
            "用法：pelmoractl import-users --db URL FILE.csv [--as ACCOUNT]\n"
            "  FILE.csv 为 UTF-8 文件，首行为 account,name,department,manager,email,password。department 为\n"
            "  从顶层起的部门名称路径（总公司/技术部），没有时新建；manager 为 0 或 1；新帐号的密码为空时生成\n"
            "  一个，只在报告中列出这一次（已有帐号保留原密码）。整个文件在一个事务中保存：格式错误的文件什么\n"
            "  也不保存。报告列出新增、修改的帐号（保存的帐号）和被拒绝的行及原因。\n"
            "  email 列会读入但不保存。\n"
            "  退出状态：0 每行都已保存，1 有行被拒绝，2 用法错误或文件格式错误。\n");
    if (command == QLatin1String("backup"))
        return Pelmoractl::tr(
            "用法：pelmoractl backup --db URL --out FILE\n"
            "  在客户端继续工作时写出数据库的一致副本：sqlite:PATH 写一个 SQLite 文件，postgresql://... 写\n"
            "  pg_dump 自定义格式文件（须安装 pg_dump；不在 PATH 中时由 PELMORA_PG_BIN 指明其目录）。只有完整的\n"
            "  副本才会替换 FILE。\n"
            "  退出状态：0 完成，1 被拒绝，2 用法错误或复制失败。\n");
    if (command == QLatin1String("restore"))
        return Pelmoractl::tr(
            "用法：pelmoractl restore --db URL --in FILE\n"
            "  把 pelmoractl backup 写出的文件恢复到同类的空数据库中（尚不存在或没有表的 SQLite 文件；已存在、\n"
            "  没有表、以 UTF-8 和 C.UTF-8 区域建立的 PostgreSQL 数据库）。要么全部恢复，要么什么也不做；并像\n"
            "  fsck --deep 一样检查存储的内容。FILE 须是普通文件。被中断的恢复：SQLite 的目标保持原样；\n"
            "  PostgreSQL 的目标被标为没有完成（fsck 会指出），再运行 restore 会先清除再恢复。\n"
            "  退出状态：0 完成，1 被拒绝或发现内容问题，\n"
            "  2 用法错误或恢复失败。\n");
    if (command == QLatin1String("import-dir"))
        return Pelmoractl::tr(
            "用法：pelmoractl import-dir DIR --db URL --user CODE --folder PATH [--quiet] [--check-content]\n"
            "  把 DIR 下的文件导入帐号 CODE 的个人文件夹中 PATH 文件夹之下\n"
            "  （从某个顶层文件夹起的文件夹名称，如“张三的文件夹/工作文档”）。\n"
            "  每个子目录成为同名文件夹（没有时新建），每个文件成为一个文档，\n"
            "  各在自己的事务中以 CODE 的名义保存，与客户端的导入相同。中断后再运行，\n"
            "  会跳过已导入的文件（同一文件夹、同名、同大小；\n"
            "  加 --check-content 时还要读回内容比较）。每个文件在标准输出写一行\n"
            "  （--quiet：只写拒绝的），最后列出被拒绝的项目及原因。\n"
            "  退出状态：0 全部导入，1 有项目被拒绝，2 用法错误、帐号或文件夹不存在，\n"
            "  或数据库不再应答（再运行即可继续）。\n");
    if (command == QLatin1String("per-user"))
        return Pelmoractl::tr(
            "用法：pelmoractl per-user on|off|status --db URL\n"
            "  on 把 PostgreSQL 数据库转为按用户模式：每个帐号一个数据库角色（首次登录时设置其密码），\n"
            "  行级安全与列权限按客户端的权限检查决定每个角色能读写什么。须以表的所有者连接，且该角色可以\n"
            "  建立角色（CREATEROLE）；它成为服务帐号，服务器页面不再提供它。整个转换在一个事务中完成：\n"
            "  失败时数据库保持原样。已转换的数据库会被拒绝。\n"
            "  off 转回共用帐号模式：删除策略、函数和全部帐号角色，文档和帐号保留。\n"
            "  status 只显示模式。每个动作最后以制表符分隔的行显示：mode（per-user 或 shared），\n"
            "  按用户模式时另有 site、service 和 accounts（已激活/全部）。\n"
            "  SQLite 数据库总是共用模式。退出状态：0 完成，1 被拒绝或失败，2 用法错误或无法连接。\n");
    return QString();
}
} // namespace

namespace Ctl {

QString help(const QString& command)
{
    return commandHelp(command);
}

int run(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        usage(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    const auto it = commands().constFind(args.first());
    if (it == commands().constEnd()) {
        err << Pelmoractl::tr("pelmoractl：未知命令“%1”").arg(args.first()) << "\n";
        usage(err);
        return 2;
    }
    // Every command answers --help the same way, whatever else is on the line.
    const QStringList rest = args.mid(1);
    if (rest.contains(QStringLiteral("--help")) || rest.contains(QStringLiteral("-h"))) {
        out << commandHelp(args.first());
        return 0;
    }
    return (*it)(rest, in, out, err);
}

} // namespace Ctl
