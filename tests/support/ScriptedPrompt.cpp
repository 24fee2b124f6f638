/*
 * Installs itself as the Prompt handler for its lifetime and answers each request from the queues
 * the test filled, first appending the request to shown. The destructor sets the handler to null
 * rather than restoring any handler installed before.
 */
#include "ScriptedPrompt.h"

ScriptedPrompt::ScriptedPrompt()
{
    Prompt::setHandler(this);
}

ScriptedPrompt::~ScriptedPrompt()
{
    Prompt::setHandler(nullptr);
}

QStringList ScriptedPrompt::texts() const
{
    QStringList out;
    for (const Prompt::Request& r : shown)
        out << r.text;
    return out;
}

void ScriptedPrompt::clear()
{
    shown.clear();
    answers.clear();
    inputs.clear();
    files.clear();
    directories.clear();
}

Prompt::Answer ScriptedPrompt::message(const Prompt::Request& request)
{
    shown << request;
    // Boxes with only an OK button take nothing from the answers queue, so queued answers line up
    // with the real questions.
    if (request.buttons == Prompt::Buttons::Ok)
        return Prompt::Answer::Ok;
    return answers.isEmpty() ? Prompt::Answer::Yes : answers.dequeue();
}

bool ScriptedPrompt::input(const Prompt::Request& request, QString* text)
{
    shown << request;
    if (inputs.isEmpty())
        return false;
    const QString answer = inputs.dequeue();
    // A queued null string cancels just as an empty queue does; an empty but non-null string is
    // accepted as typed text.
    if (answer.isNull())
        return false;
    *text = answer;
    return true;
}

QStringList ScriptedPrompt::openFiles(const Prompt::Request& request)
{
    shown << request;
    // Once their queues run out, file and directory dialogs return an empty list or an empty
    // string.
    return files.isEmpty() ? QStringList() : files.dequeue();
}

QString ScriptedPrompt::directory(const Prompt::Request& request)
{
    shown << request;
    return directories.isEmpty() ? QString() : directories.dequeue();
}
