#pragma once

#include "gui/app/Prompt.h"

#include <QList>
#include <QQueue>

// Stands in for the message boxes in tests: records every box and answers questions from a queue (Yes when
// the queue is empty), input boxes and file dialogs from their own queues.
class ScriptedPrompt : public Prompt::Handler
{
public:
    ScriptedPrompt();
    ~ScriptedPrompt() override;

    QList<Prompt::Request> shown;
    QQueue<Prompt::Answer> answers;
    QQueue<QString> inputs; // a null QString cancels the box
    QQueue<QStringList> files;
    QQueue<QString> directories;

    // The texts of every box shown so far.
    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    Prompt::Icon lastIcon() const { return shown.isEmpty() ? Prompt::Icon::None : shown.last().icon; }
    void clear();

    Prompt::Answer message(const Prompt::Request& request) override;
    bool input(const Prompt::Request& request, QString* text) override;
    QStringList openFiles(const Prompt::Request& request) override;
    QString directory(const Prompt::Request& request) override;
};
