#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Every message box, question, input box and file dialog of the client goes through here, so that tests can
// read the messages and answer the questions. Boxes carry the title "Pelmora智能办公系统" unless told otherwise.
class Prompt
{
public:
    enum class Icon { None, Information, Question, Warning, Error };
    enum class Buttons { Ok, YesNo, YesNoCancel };
    enum class Answer { Ok, Yes, No, Cancel };

    struct Request
    {
        enum class Kind { Message, Question, Input, OpenFiles, Directory };
        Kind kind = Kind::Message;
        QString title;
        QString text;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        Answer defaultAnswer = Answer::Ok;
        QString filter;      // file dialogs
        QString initial;     // input and directory dialogs
        bool secret = false; // an input box whose typing is not shown (passwords)
    };

    // What a test puts in place of the real boxes.
    class Handler
    {
    public:
        virtual ~Handler() = default;
        virtual Answer message(const Request& request) = 0;
        // Input boxes: false when cancelled.
        virtual bool input(const Request& request, QString* text) = 0;
        virtual QStringList openFiles(const Request& request) = 0;
        virtual QString directory(const Request& request) = 0;
    };

    static QString appTitle();

    static void information(QWidget* parent, const QString& text);
    static void error(QWidget* parent, const QString& text);
    // A box with only an OK button and no title of its own (the real box shows the system's name).
    static void plain(QWidget* parent, const QString& text);
    // A box with the question icon and OK, used for some confirmations of success.
    static void questionInfo(QWidget* parent, const QString& text, const QString& title);
    static Answer ask(QWidget* parent, const QString& text, Buttons buttons = Buttons::YesNo,
                      Answer defaultAnswer = Answer::Yes);
    static bool input(QWidget* parent, const QString& label, QString* text);
    // An input box for a password: what is typed is not shown. False when cancelled.
    static bool password(QWidget* parent, const QString& label, QString* text);
    static QStringList openFiles(QWidget* parent, const QString& title, const QString& filter);
    static QString directory(QWidget* parent, const QString& title, const QString& initial);

    static Answer show(QWidget* parent, const Request& request);

    // Tests install their own handler; nullptr restores the real boxes.
    static void setHandler(Handler* handler);
};
