#pragma once

#include <QString>

#include <functional>

class QWidget;

// The folder commands of the main window's tree menus and tree toolbars, for the personal tree (kind 1) and the
// public tree (kind 2). selectedKey is the key of the tree's selected node ("Root", id + "Child", a special
// node). reload runs after every save or delete (an editor kept open for the next new folder saves several times).
namespace FolderCommands {

// "新建文件夹": the editor for a new folder below the selected folder; with the root (or, in the personal tree, a
// special node) selected, below the user's root folder or at the top of the public folders.
void newFolder(QWidget* parent, int kind, const QString& selectedKey, const std::function<void()>& reload);
// "文件夹属性": the editor on the selected folder; nothing for the root and for the user's own root folder.
void editFolder(QWidget* parent, int kind, const QString& selectedKey, const std::function<void()>& reload);
// "删除文件夹": asks, then deletes the selected folder; nothing for the root and the user's own root folder.
void deleteFolder(QWidget* parent, int kind, const QString& selectedKey, const std::function<void()>& reload);

} // namespace FolderCommands
