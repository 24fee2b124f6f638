/*
 * Imports a directory tree in two passes. scan first walks the file system with readdir and lstat
 * into a flat list of ScannedDir, parents before children, and counts the entries for progress.
 * run then walks that list: it maps each relative directory to a folder, either found by exact
 * name under its parent or made through FolderEditing, and reads the folder's present documents
 * once. Each acceptable file is handed to DocumentImport, and matches are detected by a name,
 * extension and size key, optionally confirmed by SHA-256. findFolder turns a slash path into a
 * folder id, and runBelow finds or makes a folder for the directory itself before calling run.
 */
#include "docstore/DirectoryImport.h"

#include "app/SignIn.h"

#include "app/SignIn.h"
#include "data/Db.h"
#include "data/FolderTable.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentImport.h"
#include "docstore/WorkingPath.h"
#include "folders/FolderEditing.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// One directory of the tree as it was found before anything is stored, so that progress can count.
struct ScannedDir
{
    QString rel;     // "" for the top, "a/b" below it
    QString refusal; // set: the directory and everything in it stay out
    // Bare file names relative to rel, in sorted order; lstat saw each as a regular file.
    QStringList files;
    QList<DirectoryImport::Refusal> others; // entries that are neither files nor directories
};

// joined("", "b") gives "b" and joined("a", "b") gives "a/b", so the top level never gets a
// leading slash.
QString joined(const QString& rel, const QString& name)
{
    return rel.isEmpty() ? name : rel + QLatin1Char('/') + name;
}

// Returns the reason or an empty text. The replacement character is checked first, so a name that
// is both undecodable and holds control characters gets the encoding message. Control characters
// are code units below 32 plus 127.
QString controlOrEncodingRefusal(const QString& name)
{
    if (name.contains(QChar::ReplacementCharacter))
        return QStringLiteral("the name is not UTF-8 (files copied from an older system may carry another "
                              "encoding: convert the names, for example with convmv, and run again)");
    for (const QChar c : name) {
        if (c.unicode() < 32 || c.unicode() == 127)
            return QStringLiteral("the name holds control characters");
    }
    return QString();
}

// Lists the tree depth first, parents before their subdirectories, each level by name. *entries counts every
// file, every other entry and every directory left out: the steps progress reports.
void scan(const QString& top, const QString& rel, QList<ScannedDir>* dirs, int* entries)
{
    ScannedDir d;
    d.rel = rel;
    const QString abs = rel.isEmpty() ? top : top + QLatin1Char('/') + rel;
    // Listed with readdir rather than QDir: QDir leaves out names that are not UTF-8 without a word, and
    // such a file must be reported, not lost.
    const QByteArray absBytes = QFile::encodeName(abs);
    // When a directory cannot be opened it is recorded as refused, counted as one entry, and
    // nothing below it is listed; errno is read right after the failing call.
    DIR* dir = ::opendir(absBytes.constData());
    if (!dir) {
        d.refusal = QStringLiteral("the directory cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno));
        ++*entries;
        dirs->append(d);
        return;
    }
    QList<QPair<QString, QByteArray>> names;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray raw(e->d_name);
        if (raw == "." || raw == "..")
            continue;
        QString name = QFile::decodeName(raw);
        // A name that does not come back to its bytes is not UTF-8: it could not be opened again by its name.
        if (QFile::encodeName(name) != raw && !name.contains(QChar::ReplacementCharacter))
            name += QChar::ReplacementCharacter;
        names.append({name, raw});
    }
    ::closedir(dir);
    // Names are ordered by UTF-16 code units, so the order is case-sensitive: "B" sorts before
    // "a".
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList subdirs;
    for (const auto& [name, raw] : names) {
        if (name.contains(QChar::ReplacementCharacter)) {
            d.others.append({joined(rel, name), controlOrEncodingRefusal(name)});
            continue;
        }
        struct stat st;
        // lstat does not follow links, which is what lets symbolic links be reported as such
        // instead of being imported or descended.
        if (::lstat(QByteArray(absBytes + '/' + raw).constData(), &st) != 0) {
            d.others.append({joined(rel, name),
                             QStringLiteral("cannot be examined: ") + QString::fromLocal8Bit(std::strerror(errno))});
            continue;
        }
        if (S_ISDIR(st.st_mode))
            subdirs << name;
        else if (S_ISREG(st.st_mode))
            d.files << name;
        else if (S_ISLNK(st.st_mode))
            d.others.append({joined(rel, name), QStringLiteral("a symbolic link (links are not followed)")});
        else
            d.others.append({joined(rel, name), QStringLiteral("not a regular file (a device, pipe or socket)")});
    }
    *entries += d.files.size() + d.others.size();
    // The parent is appended before its subdirectories are scanned; run depends on this, because
    // it passes over a directory whose parent has no folder yet.
    dirs->append(d);
    for (const QString& name : subdirs) {
        // A subdirectory with an unusable name is recorded as refused and never descended; it
        // counts as one entry, and its contents are never counted.
        const QString refusal = DirectoryImport::folderNameRefusal(name);
        if (!refusal.isEmpty()) {
            ScannedDir left;
            left.rel = joined(rel, name);
            left.refusal = refusal;
            ++*entries;
            dirs->append(left);
            continue;
        }
        scan(top, joined(rel, name), dirs, entries);
    }
}

// The folder among candidates named name: an exact match first, else the one match without letter case.
qint64 pick(const FolderTable& table, const QList<qint64>& candidates, const QString& name, bool* ambiguous)
{
    *ambiguous = false;
    // An exact match returns at once. Candidates "Docs" and "docs" with the name "docs" return the
    // second; with "DOCS" both fold, so ambiguous is set and 0 is returned.
    QList<qint64> folded;
    for (qint64 id : candidates) {
        const QString mc = table.row(id)->mc;
        if (mc == name)
            return id;
        if (mc.compare(name, Qt::CaseInsensitive) == 0)
            folded << id;
    }
    *ambiguous = folded.size() > 1;
    return folded.size() == 1 ? folded.first() : 0;
}

// Names that pass fileNameRefusal hold no newline, so the separator keeps keys apart: ("a", "txt",
// 10) gives "a\ntxt\n10".
QString documentKey(const QString& name, const QString& ext, qint64 size)
{
    return name + QLatin1Char('\n') + ext + QLatin1Char('\n') + QString::number(size);
}

} // namespace

Outcome DirectoryImport::loadUser(Db& db, const QString& usercode, CurrentUser* user)
{
    return SignIn::loadAccount(db, usercode, user);
}

Outcome DirectoryImport::findFolder(const QString& path, qint64* folderId)
{
    // Empty parts are skipped, so "/a//b/" walks "a" then "b".
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return Outcome::refused(QStringLiteral("the folder path is empty; give it from one of %1's top folders, such "
                                               "as \"%1的文件夹/工作文档\"")
                                    .arg(m_user.usercode));
    FolderTable table;
    QString error;
    if (!table.loadAll(m_db, 1, &error))
        return Outcome::failed(error);
    IdList roots;
    // The top folders are the ids parsed from the user's hxfwqx text, kept only when the table has
    // them and kept once each.
    IdList::parse(m_user.hxfwqx, &roots);
    QList<qint64> candidates;
    for (qint64 id : roots.ids()) {
        if (table.contains(id) && !candidates.contains(id))
            candidates << id;
    }
    qint64 found = 0;
    QString walked;
    // Each part picks among the current candidates, and the children of the folder it picks become
    // the candidates for the next part.
    for (const QString& part : parts) {
        bool ambiguous = false;
        found = pick(table, candidates, part, &ambiguous);
        if (found == 0) {
            QStringList names;
            for (qint64 id : candidates)
                names << QLatin1Char('"') + table.row(id)->mc + QLatin1Char('"');
            const QString where = walked.isEmpty() ? QStringLiteral("among %1's top folders").arg(m_user.usercode)
                                                   : QStringLiteral("in \"%1\"").arg(walked);
            if (ambiguous)
                return Outcome::refused(
                    QStringLiteral("\"%1\" names more than one folder %2 (their names differ only in letter case)")
                        .arg(part, where));
            return Outcome::refused(QStringLiteral("there is no folder \"%1\" %2 (%3)")
                                        .arg(part, where,
                                             names.isEmpty()
                                                 ? QStringLiteral("there is none")
                                                 : QStringLiteral("there are ") + names.join(QStringLiteral(", "))));
        }
        // walked collects the stored names, with their letter case, so later messages show the
        // real path.
        walked = joined(walked, table.row(found)->mc);
        candidates = table.children(found);
    }
    *folderId = found;
    return Outcome::done();
}

QString DirectoryImport::fileNameRefusal(const QString& fileName)
{
    // The checks run in a fixed order, and the first failing one gives the reason: encoding and
    // control characters, then ":", then the document import's own rules, then the name split,
    // then the length.
    const QString encoding = controlOrEncodingRefusal(fileName);
    if (!encoding.isEmpty())
        return encoding;
    if (fileName.contains(QLatin1Char(':')))
        return QStringLiteral("the name holds \":\", which the import window does not take");
    const Outcome addable = DocumentImport::checkAddable(fileName);
    if (!addable.ok())
        return addable.message;
    QString name;
    QString ext;
    if (!DocumentImport::splitName(fileName, &name, &ext))
        return QStringLiteral("no name or no extension (a document is stored as name.extension)");
    // The document could never be rebuilt into a file to open it.
    if (!WorkingPath::documentNameFits(name, ext))
        return QStringLiteral("the name is longer than %1 bytes").arg(WorkingPath::kMaxNameBytes);
    return QString();
}

QString DirectoryImport::folderNameRefusal(const QString& name)
{
    const QString encoding = controlOrEncodingRefusal(name);
    if (!encoding.isEmpty())
        return encoding;
    if (name.trimmed().isEmpty())
        return QStringLiteral("a folder name cannot be blank");
    return QString();
}

bool DirectoryImport::sameContent(qint64 id, const QString& name, const QString& ext, const QString& path, bool* same,
                                  QString* error)
{
    *same = false;
    // The scratch directory is made on first use and kept for the object's lifetime; every
    // comparison reuses the same "stored" file inside it.
    if (!m_scratch) {
        m_scratch = std::make_unique<QTemporaryDir>();
        if (!m_scratch->isValid()) {
            *error = QStringLiteral("no temporary directory: ") + m_scratch->errorString();
            m_scratch.reset();
            return false;
        }
    }
    // The stored document is rebuilt as the client would open it, and both are hashed.
    const QString rebuilt = m_scratch->filePath(QStringLiteral("stored"));
    if (!ContentStore(m_db).restoreToFile(id, name, ext, rebuilt, {}, error))
        return false;
    const auto hash = [](const QString& file, QByteArray* out) {
        QFile f(file);
        QCryptographicHash h(QCryptographicHash::Sha256);
        if (!f.open(QIODevice::ReadOnly) || !h.addData(&f))
            return false;
        *out = h.result();
        return true;
    };
    QByteArray stored;
    QByteArray onDisk;
    // sameContent leaves *same false on every error, so a failed comparison never counts as a
    // match.
    if (!hash(rebuilt, &stored) || !hash(path, &onDisk)) {
        *error = QStringLiteral("the file or its rebuilt copy cannot be read");
        return false;
    }
    QFile::remove(rebuilt);
    *same = stored == onDisk;
    return true;
}

// Nothing is written until the whole tree has been scanned, so total is known before the first
// step is reported.
Outcome DirectoryImport::run(const QString& directory, qint64 folderId, const Listener& listener, Summary* summary)
{
    *summary = Summary();
    const QFileInfo topInfo(directory);
    if (!topInfo.isDir())
        return Outcome::refused(QStringLiteral("%1 is not a directory").arg(directory));
    const QString top = topInfo.absoluteFilePath();

    FolderTable table;
    QString error;
    if (!table.loadAll(m_db, 1, &error))
        return Outcome::failed(error);
    if (!table.contains(folderId))
        return Outcome::refused(QStringLiteral("folder %1 does not exist").arg(folderId));

    QList<ScannedDir> dirs;
    int total = 0;
    scan(top, QString(), &dirs, &total);
    summary->entries = total;

    int index = 0;
    // Every refusal is recorded in the summary whether or not a listener is set; index is read at
    // call time, so callers must advance it before reporting.
    const auto report = [&](Event event, const QString& path, const QString& reason = QString(), qint64 bytes = 0) {
        if (event == Event::Refused)
            summary->refusals.append({path, reason});
        if (listener)
            listener(Step{event, path, reason, bytes, index, total});
    };
    // Whether the database still answers, after a failed file: when it does not, going on would only fail
    // every remaining file.
    const auto databaseGone = [&]() {
        bool ok = false;
        m_db.scalar(QStringLiteral("SELECT 1"), {}, &ok);
        return !ok;
    };

    // Folder names below each folder, as far as this run knows them (created ones added).
    QHash<qint64, QList<qint64>> children;
    QHash<qint64, QString> names;
    // The map covers the whole loaded table keyed by parent; unlike findFolder, matching below
    // uses exact letter case only.
    for (qint64 id : table.ids()) {
        children[table.row(id)->upId].append(id);
        names.insert(id, table.row(id)->mc);
    }
    QHash<QString, qint64> folderOf;
    // folderOf holds only directories that have a folder, starting with the top directory, which
    // maps to the target.
    folderOf.insert(QString(), folderId);

    DocumentImport import(m_db, m_user);
    for (const ScannedDir& d : dirs) {
        qint64 folder = folderId;
        if (!d.rel.isEmpty()) {
            const int slash = d.rel.lastIndexOf(QLatin1Char('/'));
            const QString parentRel = slash < 0 ? QString() : d.rel.left(slash);
            const QString name = d.rel.mid(slash + 1);
            // This is a directory whose parent got no folder, because its creation failed. It is
            // passed over without a report, but its entries are still added to index so that
            // progress advances.
            if (!folderOf.contains(parentRel)) {
                index += d.files.size() + d.others.size();
                continue;
            }
            const qint64 parent = folderOf.value(parentRel);
            if (!d.refusal.isEmpty()) {
                ++index;
                // The trailing slash marks the refused path as a directory.
                report(Event::Refused, d.rel + QLatin1Char('/'), d.refusal);
                continue;
            }
            folder = 0;
            for (qint64 id : children.value(parent)) {
                if (names.value(id) == name) {
                    folder = id;
                    break;
                }
            }
            if (folder != 0) {
                ++summary->foldersFound;
                report(Event::FolderFound, d.rel);
            } else {
                FolderEditing::Fields fields;
                fields.mc = name;
                fields.upId = parent;
                // On success savePersonal writes the new folder's id into folder.
                const Outcome made = FolderEditing(m_db, m_user).savePersonal(0, fields, &folder);
                if (!made.ok()) {
                    // A failed folder creation first checks the connection; a live database turns
                    // the failure into a refusal of this directory alone.
                    if (databaseGone())
                        return Outcome::failed(QStringLiteral("the database stopped answering at %1/: %2; what is "
                                                              "in stays in, run the command again to go on")
                                                   .arg(d.rel, made.message));
                    index += d.files.size() + d.others.size() + 1;
                    report(Event::Refused, d.rel + QLatin1Char('/'),
                           QStringLiteral("the folder could not be made: ") + made.message);
                    continue;
                }
                // The new folder is added to both maps so that later directories below it, or with
                // the same parent, find it instead of making it again.
                children[parent].append(folder);
                names.insert(folder, name);
                ++summary->foldersCreated;
                report(Event::FolderCreated, d.rel);
            }
            folderOf.insert(d.rel, folder);
        }

        // The documents already in the folder; one read per folder.
        QHash<QString, QList<qint64>> present;
        // This reads only rows with IsDel and IsMB both 0 and UpID 0. The ids per key are in
        // ascending order.
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT FileName, FileExtName, FileSize, ID FROM T_FileInfo WHERE "
                                               "FileHXClass=? AND IsDel=0 AND IsMB=0 AND UpID=0 ORDER BY ID"),
                                {folder});
        if (!q.isActive())
            return Outcome::failed(m_db.lastError());
        while (q.next())
            present[documentKey(q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong())].append(
                q.value(3).toLongLong());
        q.finish();

        // Entries that are neither files nor directories are reported before the directory's
        // files.
        for (const Refusal& other : d.others) {
            ++index;
            report(Event::Refused, other.path, other.reason);
        }
        DocumentImport::Target target;
        target.folderId = folder;
        for (const QString& fileName : d.files) {
            // Cancelling returns done with summary->cancelled set, so everything imported so far
            // stays in.
            if (m_cancelled && m_cancelled()) {
                summary->cancelled = true;
                return Outcome::done();
            }
            ++index;
            const QString rel = joined(d.rel, fileName);
            const QString path = top + QLatin1Char('/') + rel;
            const QString refusal = fileNameRefusal(fileName);
            if (!refusal.isEmpty()) {
                report(Event::Refused, rel, refusal);
                continue;
            }
            // A missing or unreadable file also reports size 0 here and is refused as empty.
            const qint64 size = QFileInfo(path).size();
            if (size <= 0) {
                report(Event::Refused, rel, QStringLiteral("the file is empty"));
                continue;
            }
            QString name;
            QString ext;
            // The split's result can be ignored because fileNameRefusal has already required it to
            // succeed.
            DocumentImport::splitName(fileName, &name, &ext);
            const QString key = documentKey(name, ext, size);
            if (present.contains(key)) {
                // With content checking off, same starts true and the loop breaks at once, so a
                // key match alone counts as already in. With it on, each stored id is compared
                // until one matches or a comparison fails.
                bool same = !m_checkContent;
                QString compareError;
                for (qint64 id : present.value(key)) {
                    if (same || !sameContent(id, name, ext, path, &same, &compareError))
                        break;
                }
                if (!compareError.isEmpty()) {
                    if (databaseGone())
                        return Outcome::failed(QStringLiteral("the database stopped answering at %1: %2; what is in "
                                                              "stays in, run the command again to go on")
                                                   .arg(rel, compareError));
                    report(Event::Refused, rel,
                           QStringLiteral("the document of the same name and size could not be compared: ") +
                               compareError);
                    continue;
                }
                if (same) {
                    ++summary->alreadyIn;
                    report(Event::AlreadyIn, rel, QString(), size);
                    continue;
                }
            }
            // Read access is tested first so that an unreadable file gets a plain reason instead
            // of whatever the import reports.
            QFile probe(path);
            if (!probe.open(QIODevice::ReadOnly)) {
                report(Event::Refused, rel, QStringLiteral("the file cannot be read: ") + probe.errorString());
                continue;
            }
            probe.close();
            const DocumentImport::Result r =
                import.importFile(path, target, [this](qint64, qint64) { return !(m_cancelled && m_cancelled()); });
            if (r.status == DocumentImport::Status::Cancelled) {
                summary->cancelled = true;
                return Outcome::done();
            }
            switch (r.status) {
            case DocumentImport::Status::Imported:
                // The new id joins its key so the map keeps matching the folder's contents.
                present[key].append(r.id);
                ++summary->imported;
                summary->bytesImported += size;
                report(Event::Imported, rel, QString(), size);
                break;
            case DocumentImport::Status::Error:
                // Only an Error result prompts the connection check; Failed and Refused results
                // count against this file alone.
                if (databaseGone())
                    return Outcome::failed(QStringLiteral("the database stopped answering at %1: %2; what is in "
                                                          "stays in, run the command again to go on")
                                               .arg(rel, r.message));
                report(Event::Refused, rel, r.message);
                break;
            case DocumentImport::Status::Skipped:
                report(Event::Refused, rel, QStringLiteral("no name or no extension"));
                break;
            case DocumentImport::Status::Failed:
            case DocumentImport::Status::Refused:
            // Cancelled has already returned above; it appears here only so the switch names every
            // status.
            case DocumentImport::Status::Cancelled:
                report(Event::Refused, rel, r.message);
                break;
            }
        }
    }
    return Outcome::done();
}

// runBelow refuses an unusable directory name as a summary refusal, still returning done, and then
// nothing is imported.
Outcome DirectoryImport::runBelow(const QString& directory, qint64 parentId, const Listener& listener, Summary* summary)
{
    *summary = Summary();
    const QFileInfo info(directory);
    const QString name = info.fileName();
    const QString refusal = folderNameRefusal(name);
    if (!refusal.isEmpty()) {
        summary->refusals.append({name + QLatin1Char('/'), refusal});
        return Outcome::done();
    }
    FolderTable table;
    QString error;
    if (!table.loadAll(m_db, 1, &error))
        return Outcome::failed(error);
    qint64 folder = 0;
    // An existing folder is matched only by exact name directly under parentId.
    for (qint64 id : table.ids()) {
        if (table.row(id)->upId == parentId && table.row(id)->mc == name) {
            folder = id;
            break;
        }
    }
    bool created = false;
    if (folder == 0) {
        FolderEditing::Fields fields;
        fields.mc = name;
        fields.upId = parentId;
        const Outcome made = FolderEditing(m_db, m_user).savePersonal(0, fields, &folder);
        if (!made.ok())
            return made;
        created = true;
    }
    // run clears the summary when it starts, so the folder count is added only after it returns.
    const Outcome o = run(info.absoluteFilePath(), folder, listener, summary);
    if (created)
        ++summary->foldersCreated;
    else
        ++summary->foldersFound;
    return o;
}
