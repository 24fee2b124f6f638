#pragma once

#include "collab/MessageRow.h"

#include <QDateTime>
#include <QList>
#include <QString>

class Db;
class QSqlQuery;

// The poll of a user's mailbox: the messages that wait (neither shown nor viewed) and the flag writes of those
// handed to the notifier. A poll costs one reading statement and one writing statement however many messages
// wait, and at most two more for the messages shown.
namespace MessagePoll {

// The columns readRow() expects, in its order.
QString columns();
MessageRow readRow(const QSqlQuery& q);

// Reads the user's waiting messages (oldest first) and moves the AddTime of every one of them to now, so that
// after display it tells when the message was delivered. due: the waiting messages whose time has come, in the
// order read; waiting: how many wait in all (due or not). False with the database's error; nothing is changed
// then.
bool fetch(Db& db, const QString& usercode, const QDateTime& now, QList<MessageRow>* due, int* waiting = nullptr,
           QString* error = nullptr);

// Records that the messages were handed to the notifier: shown; kind 0 also viewed, at now. Messages of another
// user are left alone.
bool markShown(Db& db, const QString& usercode, const QList<MessageRow>& shown, const QDateTime& now,
               QString* error = nullptr);

} // namespace MessagePoll
