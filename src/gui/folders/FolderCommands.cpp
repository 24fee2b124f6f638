/*
 * Opens the folder editor for a new or an existing folder and runs the delete of the selected
 * folder, for the personal tree (kind 1) or the public one. Each command turns the selected node
 * key into a folder id, and editFolder and deleteFolder refuse the root and the user's own root
 * folder through editableFolder. The editor lives only for the command: it is created, prepared,
 * connected to reload, run modally with exec() and destroyed on return. The delete goes through a
 * Yes/No question and FolderEditing, and its outcome is always shown.
 */
#include "gui/folders/FolderCommands.h"

#include "app/Session.h"
#include "data/FolderTrees.h"
#include "folders/FolderEditing.h"
#include "gui/app/OutcomePrompt.h"
#include "gui/app/Prompt.h"
#include "gui/folders/frmClass.h"
#include "gui/folders/frmZyml.h"

#include <QCoreApplication>
#include <memory>

namespace {

// Kind 1 gets frmZyml and every other kind gets frmClass, so an unknown kind behaves as public.
// The caller's unique_ptr owns the window and deletes it when the command returns.
std::unique_ptr<FolderEditor> editor(QWidget* parent, int kind)
{
    if (kind == 1)
        return std::make_unique<frmZyml>(parent);
    return std::make_unique<frmClass>(parent);
}

// The selected folder's id; 0 for the root, a special node, and the user's own personal root folder.
qint64 editableFolder(int kind, const QString& key)
{
    const qint64 id = FolderTrees::NodeKeyId(key);
    // Only in the personal tree: the id is compared as text with the user's trimmed hxfwqx. For
    // example, if the key gives 42 and hxfwqx is " 42 ", the result is 0 and the command does
    // nothing.
    if (kind == 1 && QString::number(id) == Session::instance().user.hxfwqx.trimmed())
        return 0;
    return id;
}

// Namespace functions have no QObject::tr, so the texts are translated in the "FolderCommands"
// context.
QString tr(const char* text)
{
    return QCoreApplication::translate("FolderCommands", text);
}

} // namespace

namespace FolderCommands {

void newFolder(QWidget* parent, int kind, const QString& selectedKey, const std::function<void()>& reload)
{
    qint64 parentId = FolderTrees::NodeKeyId(selectedKey);
    // Used when the root or a special node is selected. A personal parent falls back to the user's
    // hxfwqx, and text that is not a number gives 0, which the editor leaves blank so the save
    // reports it. A public parent falls back to 0, the top of the public folders.
    if (parentId <= 0)
        parentId = kind == 1 ? Session::instance().user.hxfwqx.trimmed().toLongLong() : 0;
    auto window = editor(parent, kind);
    window->setWindowTitle(kind == 1 ? tr("新增文件夹") : tr("新增公共文件夹"));
    window->prepareNew(parentId);
    // The connection is made before exec(), so each save in the modal loop reloads the tree,
    // including several new folders from one window.
    QObject::connect(window.get(), &FolderEditor::saved, reload);
    window->exec();
}

void editFolder(QWidget* parent, int kind, const QString& selectedKey, const std::function<void()>& reload)
{
    const qint64 id = editableFolder(kind, selectedKey);
    if (id <= 0)
        return;
    auto window = editor(parent, kind);
    window->setWindowTitle(tr("文件夹属性"));
    // prepareEdit has already shown why it failed, so the command only returns.
    if (!window->prepareEdit(id))
        return;
    QObject::connect(window.get(), &FolderEditor::saved, reload);
    window->exec();
}

void deleteFolder(QWidget* parent, int kind, const QString& selectedKey, const std::function<void()>& reload)
{
    const qint64 id = editableFolder(kind, selectedKey);
    if (id <= 0)
        return;
    Prompt::Request question;
    question.kind = Prompt::Request::Kind::Question;
    question.title = Prompt::appTitle();
    question.text = kind == 1 ? FolderEditing::deletePersonalQuestion() : FolderEditing::deletePublicQuestion();
    question.icon = Prompt::Icon::None;
    question.buttons = Prompt::Buttons::YesNo;
    question.defaultAnswer = Prompt::Answer::No;
    // Any answer other than Yes, including closing the box, cancels. No is the default so that
    // Enter does not delete.
    if (Prompt::show(parent, question) != Prompt::Answer::Yes)
        return;
    Session& session = Session::instance();
    FolderEditing editing(session.db(), session.user);
    const Outcome outcome = kind == 1 ? editing.deletePersonal(id) : editing.deletePublic(id);
    // The outcome is shown on success and on failure, but the tree reloads only when the delete
    // succeeded.
    OutcomePrompt::show(parent, outcome);
    if (outcome.ok())
        reload();
}

} // namespace FolderCommands
