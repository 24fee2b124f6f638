#pragma once

#include <QDateTime>
#include <QString>

// One document row of a list window, with everything its columns, colour and tooltip show.
struct ListRow
{
    // Status colours; a later one overrides an earlier one (lock over public over shared).
    enum class Status { Plain, Shared, Public, Locked };

    qint64 id = 0;
    QString fileName;
    QString fileExtName;
    int fileVers = 0;
    int versionCount = 0; // rows of the chain: the document and its versions and attachments
    qint64 fileSize = 0;
    qint64 folderId = 0; // FileHXClass
    QString folderPath;  // "\\A\\B" of the personal folder, empty when it names no folder
    int publicCount = 0; // public folders the document is placed in
    int shareCount = 0;
    int logCount = 0; // access-log entries
    QString creator;
    QDateTime addTime;
    QDateTime updateTime;
    bool isKey = false;
    Status status = Status::Plain;

    // "FileID" + id, the row's key in the list.
    QString key() const { return QStringLiteral("FileID") + QString::number(id); }
    // File name, ".", extension.
    QString displayName() const { return fileName + QLatin1Char('.') + fileExtName; }
    // Column b: FileVers + "(" + version count + ")".
    QString versionText() const;
    QString sizeText() const;
    QString addTimeText() const;
    QString updateTimeText() const;
    // "共享文档(name)", "公共文档(name)", "已锁定(name)", or the display name for a plain row.
    QString toolTip() const;

    // 0xRRGGBB of the status (blue 0,0,255; green 0,192,0; red 255,0,0), or -1 for the default colour.
    static int statusRgb(Status status);
    int rgb() const { return statusRgb(status); }
    // The status the counts give; lockOnly for the public-folder window, which colours locks only.
    static Status statusFor(int shareCount, int publicCount, bool isKey, bool lockOnly = false);
};
