#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"
#include "docstore/DocumentRow.h"
#include "docstore/OpenedDocument.h"

#include <QString>
#include <functional>

class Db;

// Creates a document from a template: a new row (the initial and default version, locked by its creator) in a
// personal folder or a template library, with a copy of the template's chunks under the new name, stored in one
// transaction with its log lines, then rebuilt into the download directory for the document window.
class DocumentFromTemplate
{
public:
    // Where the new row goes: a template library (0 private, 1 public, 2 blank) or a personal folder (library -1).
    struct Target
    {
        int library = -1;
        qint64 folderId = 0;
        QString text; // the target list's text, shown in the document window's status panel
        bool isEmpty() const { return library < 0 && folderId <= 0; }
    };

    DocumentFromTemplate(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    // The host's ProgID for a template's extension as stored (letter case counts: "DOC" has none).
    static QString progIdFor(const QString& ext);
    // The name a typed name is stored under: trimmed, then cleaned for file and chunk names.
    static QString cleanName(const QString& typed);
    // Whether the typed name, cleaned, makes a working file name within the limit whatever the template's type
    // (the longest extension of progIdFor): what the name box may hold.
    static bool nameFitsEveryType(const QString& typed);

    // Tells whether the client still works on a rebuilt file (an open document window).
    void setHeldCheck(std::function<bool(const QString& path)> held) { m_held = std::move(held); }

    // Creates the document from template templateId (0: none chosen) under the typed name and rebuilds it into
    // directory. Every refusal comes before anything is stored. The template is read again under its lock inside
    // the transaction, and the file is rebuilt (its chunks checked) before the commit: a failure leaves neither row
    // nor file. *opened is filled only when the file is ready to open.
    Outcome create(qint64 templateId, const QString& typedName, const Target& target, const QString& directory,
                   OpenedDocument* opened);

private:
    Outcome store(qint64 templateId, const QString& name, const Target& target, const QString& path, DocumentRow* row);

    Db& m_db;
    CurrentUser m_user;
    std::function<bool(const QString&)> m_held;
};
