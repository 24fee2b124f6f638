/*
 * Checks file names against a byte limit and builds paths for files written into a working
 * directory. nameFits and documentNameFits count the UTF-8 bytes of name, dot and extension; the
 * two text functions return the user-facing messages with the limit filled in. join refuses bad
 * names, then checks the cleaned path before handing it out.
 */
#include "docstore/WorkingPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace WorkingPath {

bool nameFits(const QString& fileName)
{
    // Counts UTF-8 bytes, not characters: one Chinese character counts as three.
    return fileName.toUtf8().size() <= kMaxNameBytes;
}

bool documentNameFits(const QString& name, const QString& ext)
{
    // The dot joining name and extension counts toward the limit.
    return nameFits(name + QLatin1Char('.') + ext);
}

QString nameTooLongText()
{
    return QCoreApplication::translate("WorkingPath",
                                       "文件名过长：名称与扩展名合计不能超过%1个字节（一个汉字占3个字节）。")
        .arg(kMaxNameBytes);
}

QString copyNameTooLongText(const QString& fileName)
{
    return QCoreApplication::translate("WorkingPath",
                                       "复制后的文件名过长（名称与扩展名合计不能超过%1个字节），请先缩短文件名：%2")
        .arg(kMaxNameBytes)
        .arg(fileName);
}

bool join(const QString& directory, const QString& name, QString* path, QString* error)
{
    auto refuse = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("the name \"%1\" cannot be used as a file name in %2: %3")
                         .arg(name, QDir::toNativeSeparators(directory), why);
        return false;
    };
    // Each refusal carries its reason in the error text, together with the name and the directory.
    if (name.isEmpty())
        return refuse(QStringLiteral("it is empty"));
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return refuse(QStringLiteral("it names a directory"));
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return refuse(QStringLiteral("it holds a path separator"));
        if (c.unicode() < 32 || c.unicode() == 127)
            return refuse(QStringLiteral("it holds a control character"));
    }
    // Checked in UTF-8 and in the local file-name encoding, since the two byte counts can differ.
    if (!nameFits(name) || QFile::encodeName(name).size() > kMaxNameBytes)
        return refuse(QStringLiteral("it is longer than %1 bytes").arg(kMaxNameBytes));
    // The directory is made absolute and cleaned so the comparison below is between like forms.
    const QString base = QDir::cleanPath(QDir(directory).absolutePath());
    const QString joined = QDir::cleanPath(base + QLatin1Char('/') + name);
    // Belt and braces: whatever the checks above missed, the result must sit directly in the directory.
    if (QFileInfo(joined).absolutePath() != base)
        return refuse(QStringLiteral("it leaves the directory"));
    // A link planted in the directory would send the written bytes elsewhere.
    if (QFileInfo(joined).isSymLink())
        return refuse(QStringLiteral("a symbolic link of that name is in the way"));
    // The path is written only on success; on refusal it is left untouched.
    if (path)
        *path = joined;
    return true;
}

} // namespace WorkingPath
