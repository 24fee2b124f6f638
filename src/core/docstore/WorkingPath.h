#pragma once

#include <QString>

// Paths inside the working directories built from names that come from the database or another client.
namespace WorkingPath {
// The longest file name the working directories take, in UTF-8 bytes. A document's working file is its name,
// ".", and its extension, so a document whose name passes this limit can be neither opened nor saved.
constexpr int kMaxNameBytes = 255;

// Whether a whole file name stays within kMaxNameBytes.
bool nameFits(const QString& fileName);
// Whether the working file of a document named name with extension ext ("name.ext") stays within the limit.
// Commands that give a document a name (new, rename, copy, scan) check it before anything is stored.
bool documentNameFits(const QString& name, const QString& ext);
// The refusal of a typed name that does not fit.
QString nameTooLongText();
// The refusal of a copy whose name ("复件 " + name) would not fit; fileName is the source's "name.ext".
QString copyNameTooLongText(const QString& fileName);

// Joins directory and a single file name. Refuses, with a reason, a name that could leave the directory or
// point elsewhere: empty, "." or "..", a path separator, a control character, or an existing symbolic link.
// A name longer than a file name may be (nameFits) is refused too.
bool join(const QString& directory, const QString& name, QString* path, QString* error = nullptr);
} // namespace WorkingPath
