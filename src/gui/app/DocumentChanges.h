#pragma once

#include <QObject>

// Tells every open list that documents changed (created, saved, renamed, shared, copied, moved, imported), so
// that the lists refresh by themselves whichever window ran the command.
class DocumentChanges : public QObject
{
    Q_OBJECT

public:
    static DocumentChanges* hub();
    // Called by a window once its command has changed documents.
    static void announce();

Q_SIGNALS:
    void changed();

private:
    DocumentChanges() = default;
};
