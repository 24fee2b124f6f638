/*
 * Builds a Request for each box and, when a Handler is installed, hands it over instead of opening
 * a Qt dialog. Messages and questions all pass through show, which maps the enums to QMessageBox
 * values and back. The input, password, file and directory helpers check the handler themselves
 * and otherwise call QInputDialog or QFileDialog. The handler is one process-wide pointer, so
 * installing it changes every later call until it is cleared.
 */
#include "gui/app/Prompt.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>

namespace {
// setHandler only stores this pointer and takes no ownership; nullptr means real dialogs.
Prompt::Handler* g_handler = nullptr;

// Icon::None falls through to NoIcon after the switch.
QMessageBox::Icon boxIcon(Prompt::Icon icon)
{
    switch (icon) {
    case Prompt::Icon::Information:
        return QMessageBox::Information;
    case Prompt::Icon::Question:
        return QMessageBox::Question;
    case Prompt::Icon::Warning:
        return QMessageBox::Warning;
    case Prompt::Icon::Error:
        return QMessageBox::Critical;
    case Prompt::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Answer::Ok reaches QMessageBox::Ok by falling through to the return after the switch.
QMessageBox::StandardButton toButton(Prompt::Answer a)
{
    switch (a) {
    case Prompt::Answer::Yes:
        return QMessageBox::Yes;
    case Prompt::Answer::No:
        return QMessageBox::No;
    case Prompt::Answer::Cancel:
        return QMessageBox::Cancel;
    case Prompt::Answer::Ok:
        break;
    }
    return QMessageBox::Ok;
}
} // namespace

QString Prompt::appTitle()
{
    return QCoreApplication::translate("Prompt", "Pelmora智能办公系统");
}

void Prompt::setHandler(Handler* handler)
{
    g_handler = handler;
}

Prompt::Answer Prompt::show(QWidget* parent, const Request& request)
{
    // A handler gets the request as is, before any title defaulting, so a test sees an empty title
    // for plain boxes.
    if (g_handler)
        return g_handler->message(request);
    // A box without a title of its own carries the system's name, as every window does; left empty, the window
    // manager would show the program's file name instead.
    const QString title = request.title.isEmpty() ? appTitle() : request.title;
    QMessageBox box(boxIcon(request.icon), title, request.text, QMessageBox::NoButton, parent);
    switch (request.buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    box.setDefaultButton(toButton(request.defaultAnswer));
    // A short text would make the box narrower than its caption, which the window manager then cuts short:
    // leave room for the caption and the frame's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // For a title 200 pixels wide, this adds a spacer 320 pixels wide on a new bottom row
        // spanning every column, so the box cannot get narrower than that.
        const int captionWidth = box.fontMetrics().horizontalAdvance(title) + 120;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
    const int result = box.exec();
    switch (result) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    // Any other result counts as Ok for an OK-only box and as Cancel for a question box.
    default:
        return request.buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    }
}

void Prompt::information(QWidget* parent, const QString& text)
{
    show(parent, {Request::Kind::Message, appTitle(), text, Icon::Information, Buttons::Ok, Answer::Ok, {}, {}});
}

void Prompt::error(QWidget* parent, const QString& text)
{
    show(parent, {Request::Kind::Message, appTitle(), text, Icon::Error, Buttons::Ok, Answer::Ok, {}, {}});
}

void Prompt::plain(QWidget* parent, const QString& text)
{
    // The empty title lets show put the system's name on the real box while a handler still sees
    // it empty.
    show(parent, {Request::Kind::Message, QString(), text, Icon::None, Buttons::Ok, Answer::Ok, {}, {}});
}

void Prompt::questionInfo(QWidget* parent, const QString& text, const QString& title)
{
    show(parent, {Request::Kind::Message, title, text, Icon::Question, Buttons::Ok, Answer::Ok, {}, {}});
}

Prompt::Answer Prompt::ask(QWidget* parent, const QString& text, Buttons buttons, Answer defaultAnswer)
{
    return show(parent, {Request::Kind::Question, appTitle(), text, Icon::Question, buttons, defaultAnswer, {}, {}});
}

bool Prompt::input(QWidget* parent, const QString& label, QString* text)
{
    // The box opens with the current text, and text is overwritten only when the user confirms.
    Request r{Request::Kind::Input, appTitle(), label, Icon::None, Buttons::Ok, Answer::Ok, {}, *text};
    if (g_handler)
        return g_handler->input(r, text);
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, r.title, label, QLineEdit::Normal, *text, &ok);
    if (ok)
        *text = answer;
    return ok;
}

bool Prompt::password(QWidget* parent, const QString& label, QString* text)
{
    // secret is the ninth member in Request's order; the initial text stays empty, so nothing
    // already held shows in the box.
    Request r{Request::Kind::Input, appTitle(), label, Icon::None, Buttons::Ok, Answer::Ok, {}, QString(), true};
    if (g_handler)
        return g_handler->input(r, text);
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, r.title, label, QLineEdit::Password, QString(), &ok);
    if (ok)
        *text = answer;
    return ok;
}

QStringList Prompt::openFiles(QWidget* parent, const QString& title, const QString& filter)
{
    Request r{Request::Kind::OpenFiles, title, QString(), Icon::None, Buttons::Ok, Answer::Ok, filter, {}};
    if (g_handler)
        return g_handler->openFiles(r);
    // Cancelling the real dialog yields an empty list, as the directory dialog yields an empty
    // string.
    return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
}

QString Prompt::directory(QWidget* parent, const QString& title, const QString& initial)
{
    Request r{Request::Kind::Directory, title, QString(), Icon::None, Buttons::Ok, Answer::Ok, {}, initial};
    if (g_handler)
        return g_handler->directory(r);
    return QFileDialog::getExistingDirectory(parent, title, initial);
}
