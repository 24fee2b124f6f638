#pragma once

#include "collab/MessageRow.h"

#include <QDateTime>
#include <QList>
#include <QString>

class Db;
class QSqlQuery;

// The poll of a user's mailbox: the messages that wait (neither shown nor viewed) and the flag writes of those
// handed to the notifier. A poll that finds nothing costs one reading statement; one that hands messages on, a
// fixed number more (a locked read and two writes in one transaction) however many wait, and at most two more for
// the messages shown.
namespace MessagePoll {

// The columns readRow() expects, in its order.
QString columns();
MessageRow readRow(const QSqlQuery& q);

// A message handed to one desk is claimed for it (Is_Show 2, AddTime the time of the claim), so that another desk
// polling the same account does not pop it up too. A claim not renewed within claimSeconds is taken to belong to a
// desk that ended before the popup came on the screen: the message waits again.
constexpr int kClaimSeconds = 300;
constexpr int kClaimed = 2;

// Reads the user's waiting messages (oldest first) and moves the AddTime of every one of them to now, so that
// after display it tells when the message was delivered. due: the waiting messages whose time has come, in the
// order read, now claimed for the caller; waiting: how many wait in all (due or not). held: the messages this desk
// claimed earlier and still holds (queued behind its popups): their claims are renewed. The claim is taken in one
// write transaction with the rows locked, so two desks never both receive a message. gone: the held messages that
// wait no more (read or deleted in a message centre, or shown by another desk): their popups must not show. False
// with the database's error; nothing is changed then.
bool fetch(Db& db, const QString& usercode, const QDateTime& now, QList<MessageRow>* due, int* waiting = nullptr,
           QString* error = nullptr, const QList<qint64>& held = {}, int claimSeconds = kClaimSeconds,
           QList<qint64>* gone = nullptr);

// Records that the messages were handed to the notifier: shown; kind 0 also viewed, at now. Messages of another
// user are left alone.
bool markShown(Db& db, const QString& usercode, const QList<MessageRow>& shown, const QDateTime& now,
               QString* error = nullptr);

// Gives up this desk's claim on messages whose popups never came on the screen: they wait again for any desk.
bool release(Db& db, const QString& usercode, const QList<qint64>& ids, QString* error = nullptr);

} // namespace MessagePoll
