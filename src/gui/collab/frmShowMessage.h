#pragma once

#include "collab/MessageRow.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QUrl;

// The detail window "消息提醒" of one message, modeless, a new one for each message. Text window (tag "0"):
// "消息内容：" and the text, Command1 "取消(&C)" closes. Link window (tag "1"): also "浏览网址：" and the address,
// Command1 "点击浏览(&O)" opens the address, brings the main window forward and closes.
// Controls: lblModule ("系统模块"), lblDate ("接收日期", AddTime), Text1 (read only), Command1, the hidden
// lblPath (MessagePath) and lblUrl (MessagePathUrl).
class frmShowMessage : public QWidget
{
    Q_OBJECT

public:
    // Where a link goes: the system browser unless a browser tab is installed.
    using LinkOpener = std::function<void(const QUrl& url)>;
    static void setLinkOpener(LinkOpener opener);

    explicit frmShowMessage(QWidget* parent = nullptr);

    // Fills the window for the message: link tells a link window from a text window.
    void setMessage(const MessageRow& message, bool link);
    QString tag() const { return m_tag; }
    // Shows a new window for the message; it deletes itself when closed.
    static frmShowMessage* showMessage(const MessageRow& message, bool link, QWidget* parent = nullptr);

public Q_SLOTS:
    void command1();

private:
    QString m_tag = QStringLiteral("0");
    QLabel* m_module;
    QLabel* m_date;
    QPlainTextEdit* m_text;
    QPushButton* m_button;
    QLabel* m_path;
    QLabel* m_url;
};
