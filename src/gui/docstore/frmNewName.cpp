/*
 * Runs the rename dialog in one of two modes and stores the new name through DocumentRename.
 * setDocument sets tag "2" and setTemplate sets tag "1"; confirm() picks renameDocument or
 * renameTemplate from the tag, shows the outcome, and on success keeps the cleaned name and
 * accepts. The event filter on Text1 turns Enter into confirm() and swallows refused characters.
 * installDocumentCommand ties the dialog to the document window's command table, so the window's
 * file name follows a successful rename.
 */
#include "gui/docstore/frmNewName.h"

#include "app/Session.h"
#include "docstore/DocumentRename.h"
#include "gui/app/OutcomePrompt.h"
#include "gui/app/Twips.h"
#include "gui/docstore/frmDocument.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A key whose text holds any of these characters is swallowed by the event filter. Typing "a",
// "/", "b" therefore leaves "ab" in Text1.
const QString kRefusedCharacters = QStringLiteral(".:,?*\\/<>'\"|");

} // namespace

frmNewName::frmNewName(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewName"));
    setWindowTitle(tr("重命名"));
    setModal(true);

    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->installEventFilter(this);
    m_label2 = new QLabel(this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->hide();
    m_label3 = new QLabel(this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->hide();

    auto* ok = new QPushButton(tr("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(tr("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &frmNewName::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* nameRow = new QHBoxLayout;
    auto* label = new QLabel(tr("新名称："), this);
    label->setObjectName(QStringLiteral("Label1"));
    nameRow->addWidget(label);
    nameRow->addWidget(m_text1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(m_label2);
    layout->addWidget(m_label3);
    layout->addLayout(buttons);
    resize(twipsToPixels(5000), twipsToPixels(1500));
}

void frmNewName::installDocumentCommand()
{
    // The dialog lives on the stack for one modal exec. The window's file name is updated only
    // when the rename was accepted, and then with the cleaned name rather than the text as typed.
    frmDocument::setCommand(QStringLiteral("wdcmm"), [](frmDocument* window) {
        frmNewName dialog(window);
        dialog.setDocument(window->fileId(), window->fileName());
        if (dialog.exec() == QDialog::Accepted)
            window->setFileName(dialog.newName());
    });
}

// In document mode the id and old name are kept in the hidden labels. The proposed text is
// selected, so typing replaces it at once.
void frmNewName::setDocument(qint64 fileId, const QString& fileName)
{
    m_tag = QStringLiteral("2");
    m_id = fileId;
    m_label2->setText(QString::number(fileId));
    m_label3->setText(fileName);
    m_text1->setText(fileName);
    m_text1->selectAll();
}

void frmNewName::setTemplate(qint64 templateId, const QString& name)
{
    m_tag = QStringLiteral("1");
    m_id = templateId;
    m_text1->setText(name);
    m_text1->selectAll();
}

void frmNewName::confirm()
{
    // Without setDocument or setTemplate no mode is set, and confirm does nothing.
    if (m_tag != QLatin1String("1") && m_tag != QLatin1String("2"))
        return;
    Session& session = Session::instance();
    DocumentRename rename(session.db(), session.user);
    const QString typed = m_text1->text();
    const Outcome o =
        m_tag == QLatin1String("2") ? rename.renameDocument(m_id, typed) : rename.renameTemplate(m_id, typed);
    // The outcome is shown whether it succeeded or not. On failure the dialog stays open with the
    // typed text, so the user can try again.
    OutcomePrompt::show(this, o);
    if (!o.ok())
        return;
    m_newName = DocumentRename::cleanName(typed);
    accept();
}

bool frmNewName::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter is handled here because both buttons have autoDefault off, so nothing else in
            // the dialog would react to it in Text1.
            confirm();
            return true;
        }
        for (const QChar c : key->text()) {
            if (kRefusedCharacters.contains(c)) {
                QApplication::beep();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
