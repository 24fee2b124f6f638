#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class Db;
class IdList;

// What the portal's start page shows of one account: its recent documents, the documents shared with it and
// its waiting messages. Every read binds its values; lists are bounded.
namespace PortalData {

struct Document
{
    qint64 id = 0;
    QString name; // FileName.FileExtName
    qint64 size = 0;
    QString creator;
    QDateTime updateTime;
    bool writable = false; // shared documents: the share allows writing
};

struct Message
{
    qint64 id = 0;
    QString text;
    QDateTime addTime;
    bool timed = false;
    qint64 fileId = 0; // a reminder's document, 0 for none
};

struct StartPage
{
    QString name; // the account's display name
    QString department;
    QList<Document> recent;
    QList<Document> shared;
    QList<Message> messages;
};

constexpr int RecentCount = 10;
constexpr int SharedCount = 20;
constexpr int MessageCount = 20;

// The stamp of an account's stored state that a session keeps: it changes when the password is set anew or the
// account is locked or unlocked.
QByteArray stamp(const QString& storedPassword, bool locked);
// The stamp of the account as stored now; empty when the account (or its department) no longer exists. False
// with the database's error.
bool currentStamp(Db& db, const QString& usercode, QByteArray* out, QString* error);

// Reads the start page of an account; false with the database's error.
bool startPage(Db& db, const QString& usercode, StartPage* out, QString* error);
// The listed documents the account may see from the portal (its own, or shared with it), in id order.
bool visibleDocuments(Db& db, const QString& usercode, const IdList& ids, QList<Document>* out, QString* error);

} // namespace PortalData
