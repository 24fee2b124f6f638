#pragma once

#include <QString>

// The state of one document-list window in one text: entries "key=value" joined by "|*|". Keys are matched
// exactly, with letter case. The window owns its tag; single keys change through ModyTag, and a new node of the
// navigation tree replaces the tag whole with one of the forms below.
class ListTag
{
public:
    ListTag() = default;
    explicit ListTag(const QString& text) : m_text(text) {}

    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    // The value of the first entry with this key, up to the value's own first "=" (so a=b reads as a); empty
    // when the tag is empty or has no such entry.
    QString ReadTag(const QString& key) const;
    // The whole value of the first entry with this key, "=" signs included: for the texts a user typed (the
    // searched words), which may hold "=".
    QString ReadTagText(const QString& key) const;
    // Replaces the value of the first entry with this key. Never adds a key; does nothing on an empty tag. A value
    // is cut before any "|*|" it holds, and before a closing "|*" that would join the next separator, so that it
    // cannot add or split entries.
    void ModyTag(const QString& key, const QString& value);

    // The tags the main window writes for its tree nodes. scope is the user's personal root folder (HxFwQX).
    static ListTag personalFolder(qint64 folderId);
    static ListTag recycleBin(const QString& scope);
    static ListTag reminders(const QString& scope);
    static ListTag sharedByMe(const QString& scope);
    static ListTag sharedWithMe();
    static ListTag sharedWithMeBy(const QString& usercode);
    static ListTag publicFolder(qint64 folderId);
    // The folder of a personal folder's list (personalFolder), 0 for the other lists: the recycle bin, reminders
    // and shares carry the user's root folders as their ClassID too.
    qint64 personalFolderId() const;

    static QString separator() { return QStringLiteral("|*|"); }

private:
    QString m_text;
};
