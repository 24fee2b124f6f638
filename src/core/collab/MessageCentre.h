#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

class Db;

// The message centre's reads and changes: the signed-in user's messages that reached a desk (on the screen, or
// claimed by a desk and queued behind its popups), viewed or not (a popup closed unread must not leave its message
// out of sight until the next sign-in), 40 a page, newest first, with a literal search in the text; the unread view
// lists those not viewed yet. Deleting chosen messages, clearing the viewed ones that the search shows, marking the
// unread ones read. Every statement is limited to the user's own messages.
class MessageCentre
{
public:
    static constexpr int kPageSize = 40;

    enum class View { All, Unread };

    struct Row
    {
        qint64 id = 0;
        bool timed = false;
        QString summary; // MessageInfo without CR LF pairs
        QDateTime addTime;
        QDateTime viewTime;
        bool viewed = true;
        // "定时提醒" or "即时提醒".
        QString typeText() const;
        // The view time, "未查看" for a message not viewed yet.
        QString viewTimeText() const;
    };
    struct Page
    {
        QList<Row> rows;
        int page = 0; // the page shown (0 when there is none)
        int pageCount = 0;
        qint64 recordCount = 0;
        // "当前第" + page + "/" + pages + "页，共有" + count + "条记录。"
        QString statusText() const;
    };

    MessageCentre(Db& db, const QString& usercode) : m_db(db), m_usercode(usercode) {}

    // The requested page (0 counts as 1; beyond the last the last one) of the shown messages whose text holds
    // search literally (all of them when search is blank).
    bool load(int page, const QString& search, Page* out, QString* error = nullptr, View view = View::All);
    // Marks a message of the unread view viewed now (opened from the centre); a viewed one keeps its time.
    bool markViewed(qint64 id, QString* error = nullptr);
    // "全部标为已读": marks viewed, in one transaction and with one view time, every message the unread view lists
    // for search (all of them when blank); ids: those marked, for the desk holding them to drop their popups.
    bool markAllRead(const QString& search, QList<qint64>* ids = nullptr, QString* error = nullptr);
    // Deletes the listed messages of the user (ids as handed between windows: "12,15"); false with an error for
    // a text that is not a list of ids.
    bool deleteMessages(const QString& ids, QString* error = nullptr);
    // Deletes the user's viewed messages whose text holds search (all when blank); the unviewed ones stay.
    bool clear(const QString& search, QString* error = nullptr);
    // How many messages clear(search) deletes; -1 on error.
    qint64 clearCount(const QString& search, QString* error = nullptr);

    // "跳转": the answer as a whole number, a negative one counting as 1 (the load brings 0 and numbers past the
    // end into range). False, page unchanged, for anything else.
    static bool jumpPage(const QString& answer, int* page);

    static QString deleteQuestion();
    // "确定清空消息记录吗？"; while a search narrows the list, the question names how many of its messages go.
    static QString clearQuestion(const QString& search = QString(), qint64 count = 0);
    static QString jumpQuestion();
    // "已将N条消息标为已读。"; "没有未读消息。" when there was none.
    static QString markedReadText(int count);
    static QString loadingStatus();
    static QString finishedStatus();

    // Appends one message (AddMessage): the parameters in the order other modules call it.
    static bool AddMessage(Db& db, const QString& UserCode, int App_ID, const QString& MessageInfo, int MessageType,
                           const QString& MessagePath, const QString& MessagePathUrl, int Is_View, int Is_Show,
                           int Is_Run, const QDateTime& Run_time, const QDateTime& View_time, const QDateTime& AddTime,
                           qint64* id = nullptr);

private:
    // The condition of a view's rows.
    static QString viewCondition(View view);
    // The user's messages, restricted to the search text when it is not blank.
    QString where(const QString& condition, const QString& search, QVariantList* values) const;

    Db& m_db;
    QString m_usercode;
};
