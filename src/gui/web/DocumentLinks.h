#pragma once

#include <QString>

class QWidget;
class frmOpenFile;

// What a document link of the portal does in the client: the open window for the documents it names.
namespace DocumentLinks {

// Opens the open window for an address's id list. An address that is no document link or whose list is not
// comma-separated integers opens nothing (nullptr). Ids that name no document are left out; when none is
// found the window shows an empty list with the tag "0". Two or more documents select "另存至目录".
frmOpenFile* openAddress(const QString& address, QWidget* parent);
// The same for an id list already checked.
frmOpenFile* openIds(const QString& idList, QWidget* parent);

} // namespace DocumentLinks
