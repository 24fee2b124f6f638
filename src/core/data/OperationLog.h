#pragma once

#include <QString>

class Db;
class IdList;

// The two logs that user actions leave: the operation log T_Log and each document's access log T_FileOpenLog.
namespace OperationLog {
// Appends one line to T_Log for the acting user. The text already starts with "[" + usercode + "]".
bool AddLog(Db& db, const QString& usercode, const QString& text);
// A line in a document's access log with the time of now.
bool addFileLog(Db& db, qint64 fileId, const QString& usercode, const QString& description);
// The line every download or view leaves, timed by the database.
bool addDownloadLog(Db& db, qint64 fileId, const QString& usercode);
// The same description for each listed document, timed now.
bool addFileLogForEach(Db& db, const IdList& fileIds, const QString& usercode, const QString& description);
} // namespace OperationLog
