#pragma once

#include <QObject>

#include <functional>

// Tells every open list that documents changed (created, saved, renamed, shared, copied, moved, imported), so
// that the lists refresh by themselves whichever window ran the command.
class DocumentChanges : public QObject
{
    Q_OBJECT

public:
    static DocumentChanges* hub();
    // Called by a window once its command has changed documents.
    static void announce();
    // Calls reload once the event loop is free after any number of announcements, for as long as list lives.
    static void follow(QObject* list, std::function<void()> reload);

Q_SIGNALS:
    void changed();

private:
    DocumentChanges() = default;
};
