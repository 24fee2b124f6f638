/*
 * Enforces the layer ranks listed under "## Layers" in DESIGN.md: each quoted include under src is
 * mapped to the layer folder it names and checked against the including file's folder.
 * readLayerTable turns the table into folder-to-rank pairs, and layerOfFile and layerOfInclude
 * classify the two ends of an include. violations walks the tree and reports each breach as one
 * line, sorted. One slot runs this on the real tree. The other builds a small tree in a temporary
 * folder to show which includes are named.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Keeps the layers of DESIGN.md's layer table: a file includes only headers of its own folder or of a layer
// with a lower rank, so nothing climbs (the core never reaches a window, a window never its main window).
namespace {

// Folder ("core/data", "gui/lists", "server") -> rank, read from the table under "## Layers" in DESIGN.md.
QMap<QString, int> readLayerTable(const QString& designPath, QString* error)
{
    QFile file(designPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = designPath + QStringLiteral(" cannot be read");
        return {};
    }
    const QString text = QString::fromUtf8(file.readAll());
    // Searching with the leading newline matches the heading only at the start of a line.
    const qsizetype start = text.indexOf(QStringLiteral("\n## Layers"));
    if (start < 0) {
        *error = QStringLiteral("DESIGN.md has no \"## Layers\" section");
        return {};
    }
    // The search starts one past the section's own newline, so it cannot find "\n## Layers" itself
    // as the end. Without a later heading the section runs to the end of the text.
    const qsizetype end = text.indexOf(QStringLiteral("\n## "), start + 1);
    const QString section = text.mid(start, end < 0 ? -1 : end - start);
    // | 3 | `core/collab`, `core/folders` | ... |
    static const QRegularExpression row(QStringLiteral("^\\|\\s*(\\d+)\\s*\\|([^|]*)\\|"),
                                        QRegularExpression::MultilineOption);
    // A folder is one or two lowercase segments in backticks. For the example row above, both
    // folders get rank 3. A folder named in two rows keeps the later rank, because insert
    // replaces.
    static const QRegularExpression folder(QStringLiteral("`([a-z]+(?:/[a-z]+)?)`"));
    QMap<QString, int> ranks;
    for (auto m = row.globalMatch(section); m.hasNext();) {
        const auto r = m.next();
        for (auto f = folder.globalMatch(r.captured(2)); f.hasNext();)
            ranks.insert(f.next().captured(1), r.captured(1).toInt());
    }
    // error is written only on failure, so the caller must pass it empty to tell success from
    // failure.
    if (ranks.isEmpty())
        *error = QStringLiteral("the layer table of DESIGN.md has no rows");
    return ranks;
}

// The layer folder a header named by an include belongs to, or "" for a header of the including file's own
// folder (server, operator tool, tests).
QString layerOfInclude(const QString& srcRoot, const QString& include)
{
    const QStringList parts = include.split(QLatin1Char('/'));
    // Worked: "gui/main/frmMain.h" splits into three parts and gives "gui/main".
    if (parts.size() == 3 && parts[0] == QLatin1String("gui"))
        return QStringLiteral("gui/") + parts[1];
    // A two-part include such as "data/Db.h" counts as core/data only when src/core/data/Db.h
    // exists. Otherwise, like any other shape, it is taken as a header beside the including file
    // and is not checked.
    if (parts.size() == 2 && QFile::exists(srcRoot + QStringLiteral("/core/") + include))
        return QStringLiteral("core/") + parts[0];
    return {};
}

// The layer folder of a source file relative to src ("core/data/Db.cpp" -> "core/data", "ctl/main.cpp" -> "ctl").
QString layerOfFile(const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    if (parts.size() >= 3 && (parts[0] == QLatin1String("core") || parts[0] == QLatin1String("gui")))
        return parts[0] + QLatin1Char('/') + parts[1];
    // A file directly in src gives "". No table row can hold that, so the file is reported as
    // belonging to an unknown folder.
    return parts.size() >= 2 ? parts[0] : QString();
}

// One line per include that climbs or goes sideways, and per folder the table does not know.
QStringList violations(const QString& root, const QMap<QString, int>& ranks)
{
    // Only quoted includes are matched; angle-bracket includes are never checked.
    static const QRegularExpression includeLine(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""),
                                                QRegularExpression::MultilineOption);
    const QString srcRoot = root + QStringLiteral("/src");
    const QDir src(srcRoot);
    QStringList found;
    QDirIterator it(srcRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = src.relativeFilePath(path);
        const QString from = layerOfFile(relative);
        // A file in an unknown folder is reported once, and its includes are not examined.
        if (!ranks.contains(from)) {
            found << QStringLiteral("src/%1: its folder %2 is not in the layer table").arg(relative, from);
            continue;
        }
        QFile file(path);
        // An unreadable file is skipped without a report.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = includeLine.globalMatch(text); m.hasNext();) {
            const QString include = m.next().captured(1);
            const QString to = layerOfInclude(srcRoot, include);
            if (to.isEmpty() || to == from)
                continue;
            if (!ranks.contains(to))
                found << QStringLiteral("src/%1: includes \"%2\" of %3, which is not in the layer table")
                             .arg(relative, include, to);
            else if (ranks.value(to) >= ranks.value(from))
                found << QStringLiteral("src/%1: includes \"%2\": %3 (layer %4) may not use %5 (layer %6)")
                             .arg(relative, include, from)
                             .arg(ranks.value(from))
                             .arg(to)
                             .arg(ranks.value(to));
        }
    }
    // Sorted so the report does not depend on the order in which QDirIterator visits files.
    found.sort();
    return found;
}

void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestLayers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSourcesKeepTheLayerTable()
    {
        QString error;
        const QMap<QString, int> ranks = readLayerTable(QStringLiteral(PELMORA_SOURCE_DIR "/DESIGN.md"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QStringList found = violations(QStringLiteral(PELMORA_SOURCE_DIR), ranks);
        // The message puts every violation on its own line, after a leading newline.
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(QLatin1Char('\n'))));
    }

    void anIncludeAgainstTheTableIsNamed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("include");
        QTest::addColumn<QString>("expected"); // empty: allowed

        QTest::newRow("core reaches down") << "core/docstore/A.cpp" << QByteArray("data/Db.h") << "";
        QTest::newRow("core climbs") << "core/data/A.cpp" << QByteArray("docstore/ContentStore.h")
                                     << "src/core/data/A.cpp: includes \"docstore/ContentStore.h\"";
        QTest::newRow("peers stay apart") << "core/collab/A.cpp" << QByteArray("folders/FolderEditing.h")
                                          << "src/core/collab/A.cpp: includes \"folders/FolderEditing.h\"";
        QTest::newRow("a window uses the core") << "gui/lists/A.cpp" << QByteArray("data/Db.h") << "";
        QTest::newRow("a window reaches the main window") << "gui/lists/A.cpp" << QByteArray("gui/main/frmMain.h")
                                                          << "src/gui/lists/A.cpp: includes \"gui/main/frmMain.h\"";
        QTest::newRow("the operator tool uses a window")
            << "ctl/A.cpp" << QByteArray("gui/app/Prompt.h") << "src/ctl/A.cpp: includes \"gui/app/Prompt.h\"";
        QTest::newRow("a folder the table does not know")
            << "core/extra/A.cpp" << QByteArray("data/Db.h") << "src/core/extra/A.cpp: its folder core/extra";
    }

    void anIncludeAgainstTheTableIsNamed()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, include);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        // Writes the headers the includes name, so that layerOfInclude's existence check resolves
        // them. Their folders are all in the ranks below, so scanning these headers adds no line,
        // and each row yields at most its one expected line.
        for (const char* header : {"core/data/Db.h", "core/docstore/ContentStore.h", "core/folders/FolderEditing.h",
                                   "gui/main/frmMain.h", "gui/app/Prompt.h"})
            writeFile(root + QStringLiteral("/src/") + QLatin1String(header), "#pragma once\n");
        writeFile(root + QStringLiteral("/src/") + file, "#include \"" + include + "\"\n");
        // Worked: core/data (1) including a core/docstore (4) header is refused, since 4 >= 1,
        // while core/docstore including core/data is allowed. ctl (9) including gui/app (10) is
        // refused.
        const QMap<QString, int> ranks{{QStringLiteral("core/data"), 1},    {QStringLiteral("core/collab"), 3},
                                       {QStringLiteral("core/folders"), 3}, {QStringLiteral("core/docstore"), 4},
                                       {QStringLiteral("ctl"), 9},          {QStringLiteral("gui/app"), 10},
                                       {QStringLiteral("gui/lists"), 16},   {QStringLiteral("gui/main"), 17}};
        const QStringList found = violations(root, ranks);
        if (expected.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(found.size(), 1);
            // expected holds only the start of the message, up to the include or the folder name.
            QVERIFY2(found.first().startsWith(expected), qPrintable(found.first()));
        }
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "TestLayers.moc"
