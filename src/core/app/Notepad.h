#pragma once

#include <QString>

// The notepad file jsb.txt in the profile directory, opened in the desktop's text editor.
namespace Notepad {

// <profile>/jsb.txt
QString path();
// Creates the file when it does not exist: "记事本(临时记录一些重要信息)" and a line of 34 "=", each line ended by
// CR LF, in UTF-8. An existing file is left as it is. False with a reason when it cannot be created.
bool ensureFile(const QString& path, QString* error = nullptr);

} // namespace Notepad
