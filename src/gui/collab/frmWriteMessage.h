#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QPlainTextEdit;
class QTableWidget;

// The compose window "消息提醒设置". Notification mode (any tag but "sz"): "确定(&O)" stores the content and the
// timing in ComposeState, where they outlive the window. Reminder-line mode (tag "sz"): "确定(&O)" appends a line
// to the reminder window's grid and refuses an immediate reminder ("不允许设置为即时提醒。").
//
// Controls: txtMessage (the content, starting with ComposeState's MessageInfo); cboType "提醒类型" ("即时提醒",
// "定时提醒"); fraTime "设定提醒时间" (enabled only for "定时提醒") with DTPicker1 "日期" (today) and cboHour
// ("00"-"23"), cboMinute and cboSecond ("00"-"59"); cmdOK "确定(&O)", cmdCancel "取消(&C)".
class frmWriteMessage : public QDialog
{
    Q_OBJECT

public:
    explicit frmWriteMessage(QWidget* parent = nullptr);

    void setTag(const QString& tag) { m_tag = tag; }
    QString tag() const { return m_tag; }
    // Reminder-line mode: the reminder window's grid.
    void setTarget(QTableWidget* grid) { m_target = grid; }
    // Selects an entry of the type list (0 immediate, 1 timed).
    void setTypeIndex(int index);

    // The due time as picked: the date in the short form and hh:mm:ss.
    QString dueText() const;

public Q_SLOTS:
    void confirm();

private:
    QString m_tag;
    QTableWidget* m_target = nullptr;
    QPlainTextEdit* m_text;
    QComboBox* m_type;
    QGroupBox* m_frame;
    QDateEdit* m_date;
    QComboBox* m_hour;
    QComboBox* m_minute;
    QComboBox* m_second;
};
