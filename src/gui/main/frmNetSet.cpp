/*
 * A modal dialog that edits the portal address stored as web/webserver in the ini file at
 * ProfileDirs::iniPath(). The constructor fills the address box from that file. Test and save both
 * call fetch first, which runs FetchServerConfig on the typed text with the current NetSettings. A
 * Failed status has already been shown, so callers only return. Otherwise the flag tells whether
 * the status was Ok. Save writes only after an Ok fetch, and only a non-empty trimmed address,
 * then accepts the dialog.
 */
#include "gui/main/frmNetSet.h"

#include "app/IniFile.h"
#include "app/NetSettings.h"
#include "app/ProfileDirs.h"
#include "app/ServerConfigFetch.h"
#include "gui/app/Prompt.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmNetSet::frmNetSet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNetSet"));
    setWindowTitle(tr("网络设置"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* label = new QLabel(tr("Pelmora访问网址："), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setMinimumWidth(320);
    m_text->setText(GetFromINI(QStringLiteral("web"), QStringLiteral("webserver"), ProfileDirs::iniPath()));
    label->setBuddy(m_text);

    const auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // With no auto-default button, no button becomes the default when it gets focus, so Enter
        // in the address box presses none of them.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* testButton = button(tr("测试(&T)"), "Command1");
    QPushButton* saveButton = button(tr("保存(&O)"), "Command2");
    QPushButton* quitButton = button(tr("退出(&C)"), "Command3");
    connect(testButton, &QPushButton::clicked, this, &frmNetSet::test);
    connect(saveButton, &QPushButton::clicked, this, &frmNetSet::save);
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(testButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(quitButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // The size is frozen at the layout's preferred size, in line with the fixed-size window hint
    // set above.
    setFixedSize(sizeHint());
}

bool frmNetSet::fetch(bool* nineFields)
{
    QStringList fields;
    QString error;
    // FetchServerConfig blocks, so a wait cursor covers it. It is restored before any prompt, so
    // an error box never shows the busy cursor. Each setOverrideCursor needs exactly one restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const FetchStatus status = FetchServerConfig(m_text->text(), NetSettings::load(), &fields, &error);
    QApplication::restoreOverrideCursor();
    if (status == FetchStatus::Failed) {
        Prompt::error(this, error);
        return false;
    }
    *nineFields = status == FetchStatus::Ok;
    return true;
}

void frmNetSet::test()
{
    bool nine = false;
    if (!fetch(&nine))
        return;
    if (nine)
        Prompt::information(this, tr("连接服务器成功。"));
    else
        Prompt::error(this, tr("获取服务器数据出错,请检查网络设置。"));
}

void frmNetSet::save()
{
    bool nine = false;
    if (!fetch(&nine))
        return;
    if (!nine) {
        Prompt::error(this, tr("获取服务器数据出错,请检查网络设置。"));
        return;
    }
    // The fetch used the untrimmed text, but only the trimmed form is checked and stored. For
    // example, " host " is written as "host".
    const QString address = m_text->text().trimmed();
    if (address.isEmpty()) {
        Prompt::information(this, tr("服务器地址不能为空。"));
        return;
    }
    // On a write failure the ini keeps its old value and the dialog stays open.
    if (!WriteToINI(QStringLiteral("web"), QStringLiteral("webserver"), address, ProfileDirs::iniPath())) {
        Prompt::plain(this, tr("服务器地址保存出错！"));
        return;
    }
    Prompt::information(this, tr("保存成功。"));
    accept();
}
