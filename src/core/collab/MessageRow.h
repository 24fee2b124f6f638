#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One row of T_MessageBox as the poll, the popups and the detail window use it.
struct MessageRow
{
    qint64 id = 0;
    QString userCode;
    QString appId; // the sending module as stored ("0": this client)
    bool isView = false;
    bool isShow = false;
    int isRun = 0; // 1: timed
    QDateTime runTime;
    QString info;
    int type = 0; // MessageType
    QString path;
    QString url;
    QDateTime addTime;
    QDateTime viewTime;
    qint64 fileId = 0;

    // A timed message is due once its time has come (one without a readable time at once); any other at once.
    bool isDueAt(const QDateTime& now) const { return isRun != 1 || !runTime.isValid() || runTime <= now; }
    // "文档管理" for this client's module, else the stored value.
    QString moduleName() const;
    // The text of a popup: MessageInfo without its CR LF pairs, cut to its first 90 characters.
    QString popupText() const;
    // MessageInfo without its CR LF pairs, as the message centre lists it.
    QString summary() const;
};

Q_DECLARE_METATYPE(MessageRow)
