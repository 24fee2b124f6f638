/*
 * A fixed-size dialog where the signed-in user changes the password. There are three masked boxes
 * for the old, new and repeated password, each capped at 25 characters, and they share one key
 * filter and one letters-and-digits validator. Only the row's OK button is wired here, to save.
 * Save checks the characters of the trimmed new password itself. It leaves every other rule to
 * SignIn::changePassword, which works on the session's database and user.
 */
#include "gui/main/frmPassword.h"

#include "app/Session.h"
#include "app/SignIn.h"
#include "data/TextRoutines.h"
#include "gui/app/KeyFilter.h"
#include "gui/app/LettersDigitsValidator.h"
#include "gui/app/OkCancelRow.h"
#include "gui/app/Prompt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

frmPassword::frmPassword(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(tr("修改密码"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Enter does nothing here: the key filter refuses it with a beep, and no button is a default button.
    auto* keys = new KeyFilter(this);
    auto* lettersDigits = new LettersDigitsValidator(this);
    // All three boxes share the same filter and validator objects. These are parented to the
    // dialog and die with it.
    const auto box = [this, keys, lettersDigits](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(25);
        edit->installEventFilter(keys);
        edit->setValidator(lettersDigits);
        return edit;
    };
    m_old = box("Text1");
    m_new = box("Text2");
    m_repeat = box("Text3");
    const OkCancelRow buttons(this, false);
    connect(buttons.ok, &QPushButton::clicked, this, &frmPassword::save);

    auto* form = new QFormLayout;
    form->addRow(tr("原密码"), m_old);
    form->addRow(tr("新密码"), m_new);
    form->addRow(tr("再输入一遍"), m_repeat);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
    setFixedSize(sizeHint());
}

void frmPassword::save()
{
    // Sign-in compares letters and digits only: a password with anything else could never be typed back.
    const QString fresh = m_new->text().trimmed();
    // An empty new password passes this check, so changePassword decides on it. Any character that
    // KeepLettersDigits removes makes the two strings differ and stops the save.
    if (!fresh.isEmpty() && KeepLettersDigits(fresh) != fresh) {
        Prompt::error(this, tr("新密码只能由英文字母和数字组成。"));
        return;
    }
    Session& session = Session::instance();
    // The texts go in as typed, untrimmed. The session's user is passed by pointer so
    // changePassword can update it in place.
    const Outcome outcome =
        SignIn::changePassword(session.db(), &session.user, m_old->text(), m_new->text(), m_repeat->text());
    if (!outcome.ok()) {
        Prompt::error(this, outcome.message);
        return;
    }
    // The success message comes from changePassword, and the dialog closes as accepted only after
    // it is shown.
    Prompt::questionInfo(this, outcome.message, QString());
    accept();
}
