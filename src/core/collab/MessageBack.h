#pragma once

#include "collab/MessageRow.h"

#include <QString>

class Db;

// What a click on a popup does (MsgBack) and what opening a row of the message centre shows. Both reach only
// the signed-in user's own messages: an id of someone else's message is treated as no message.
namespace MessageBack {

// Which detail window a message opens.
enum class Detail { None, Text, Link };

// The detail window of a kind: kinds 1 and 3 (and 0 from the message centre) show the text, kind 2 the link.
Detail detailForPopup(int kind);
Detail detailForCentre(int kind);

// The click on the popup of message id, reported with kind: sets View_Time; for kinds 1, 2 and 3 also marks it
// shown and viewed. The stored kind decides, should the reported one differ. row: the message as read (for the
// detail window); detail: the window to open. False with error set only on a database failure; a missing
// message gives true with Detail::None.
bool MsgBack(Db& db, const QString& usercode, int kind, qint64 id, MessageRow* row, Detail* detail,
             QString* error = nullptr);

// Reads one of the user's messages; false when there is none (error set only on a database failure).
bool readMessage(Db& db, const QString& usercode, qint64 id, MessageRow* row, QString* error = nullptr);

} // namespace MessageBack
