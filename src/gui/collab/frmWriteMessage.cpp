/*
 * Builds and runs the modal compose dialog. The constructor loads the last stored text from
 * ComposeState and sets up the type list, whose timed entry enables the time frame. confirm then
 * either appends a reminder row to the target grid (tag "sz") or writes the text and timing back
 * into ComposeState for the caller to use after exec returns. Callers set the tag, the target and
 * the type index before exec.
 */
#include "gui/collab/frmWriteMessage.h"

#include "collab/ComposeState.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Index of "定时提醒" in cboType; both the frame's enabling and confirm compare against it.
constexpr int kTimed = 1;

QComboBox* numberList(QWidget* parent, const char* name, int count)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (int i = 0; i < count; ++i)
        box->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    box->setCurrentIndex(0);
    return box;
}

} // namespace

frmWriteMessage::frmWriteMessage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmWriteMessage"));
    setWindowTitle(tr("消息提醒设置"));
    setModal(true);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("txtMessage"));
    // Stored texts separate lines with CR LF; the box works with LF.
    m_text->setPlainText(
        QString(ComposeState::instance().MessageInfo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_text->setMinimumSize(twipsToPixels(6000), twipsToPixels(2200));

    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("cboType"));
    m_type->addItem(tr("即时提醒"));
    m_type->addItem(tr("定时提醒"));

    m_frame = new QGroupBox(tr("设定提醒时间"), this);
    m_frame->setObjectName(QStringLiteral("fraTime"));
    m_date = new QDateEdit(QDate::currentDate(), m_frame);
    m_date->setObjectName(QStringLiteral("DTPicker1"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_hour = numberList(m_frame, "cboHour", 24);
    m_minute = numberList(m_frame, "cboMinute", 60);
    m_second = numberList(m_frame, "cboSecond", 60);
    auto* timeRow = new QHBoxLayout(m_frame);
    timeRow->addWidget(new QLabel(tr("日期"), m_frame));
    timeRow->addWidget(m_date);
    timeRow->addWidget(m_hour);
    timeRow->addWidget(new QLabel(QStringLiteral(":"), m_frame));
    timeRow->addWidget(m_minute);
    timeRow->addWidget(new QLabel(QStringLiteral(":"), m_frame));
    timeRow->addWidget(m_second);
    // The first addItem already made index 0 current, so setCurrentIndex(0) below emits no change;
    // this call is what disables the frame at start, and setTypeIndex(1) later enables it through
    // the signal.
    m_frame->setEnabled(false);
    connect(m_type, &QComboBox::currentIndexChanged, this, [this](int index) { m_frame->setEnabled(index == kTimed); });
    m_type->setCurrentIndex(0);

    auto* ok = new QPushButton(tr("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(tr("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &frmWriteMessage::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(tr("提醒类型"), this));
    typeRow->addWidget(m_type, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(typeRow);
    layout->addWidget(m_frame);
    layout->addLayout(buttons);
}

void frmWriteMessage::setTypeIndex(int index)
{
    m_type->setCurrentIndex(index);
}

QString frmWriteMessage::dueText() const
{
    // The list indices are the hour, minute and second themselves.
    return ComposeState::dueText(m_date->date(), m_hour->currentIndex(), m_minute->currentIndex(),
                                 m_second->currentIndex());
}

void frmWriteMessage::confirm()
{
    // LF goes back to CR LF, the reverse of the constructor's conversion, before the text is
    // cleaned.
    const QString content =
        ComposeState::cleanText(m_text->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    const bool timed = m_type->currentIndex() == kTimed;
    if (m_tag == QLatin1String("sz")) {
        if (!timed) {
            Prompt::error(this, tr("不允许设置为即时提醒。"));
            return;
        }
        // Without a target grid the dialog still accepts, with nothing appended.
        if (m_target) {
            const int row = m_target->rowCount();
            m_target->insertRow(row);
            m_target->setRowHeight(row, twipsToPixels(280));
            const QStringList cells{m_type->currentText(), content, dueText()};
            // A grid with fewer than three columns receives only its first cells.
            for (int column = 0; column < cells.size() && column < m_target->columnCount(); ++column)
                m_target->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        }
        accept();
        return;
    }
    // Notification mode overwrites the shared state, which outlives this window; cancelling leaves
    // the earlier values in place.
    ComposeState& state = ComposeState::instance();
    state.MessageInfo = content;
    if (timed) {
        // Is_Run 1 with Run_time parsed from the picked due text; an immediate message gets Is_Run
        // 0 and the current time.
        state.Is_Run = 1;
        state.Run_time = ComposeState::dueTime(dueText());
    } else {
        state.Is_Run = 0;
        state.Run_time = QDateTime::currentDateTime();
    }
    accept();
}
