#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
struct DocumentRow;

// The open-or-download window "下载文档": rebuilds the listed documents from the store and either opens one
// (Option1 "直接打开(仅支持单个文件)") or saves them all into a folder (Option2 "另存至目录", the folder in Text2,
// preset to the download directory). Office documents go to the document window through DocumentHandOver, other
// files and the folder to the desktop. Every fetched document is logged.
//
// Controls: Text1 (the names), Option1, Option2, Text2, cmdChange "更改", Label2 (the document being fetched),
// ProgressBar1, cmdOK "确定(&O)", cmdCancel "取消(&C)".
class frmOpenFile : public QDialog
{
    Q_OBJECT

public:
    explicit frmOpenFile(QWidget* parent = nullptr);

    // The T_FileInfo ids to fetch ("12,15"). With more than one, only saving into a folder is offered.
    void setTag(const QString& idList);
    QString tag() const { return m_tag; }
    // The documents' names, one a line.
    void setNames(const QString& names);
    // "1" opened from the personal side, "2" from the public folder folderId.
    void setFlag(const QString& flag) { m_flag = flag; }
    void setFolderId(qint64 folderId) { m_folderId = folderId; }

Q_SIGNALS:
    // The window was shown for the first time (a web page that asked for it closes then).
    void firstShown();

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void go();
    void cancel();
    void change();
    bool running() const;
    // Opens the one row; false when it was refused and the window stays.
    bool openRow(const DocumentRow& row);
    // The idle state after a refusal or a failure.
    void stopWith(const QString& message);

    QString m_tag;
    QString m_flag = QStringLiteral("1");
    qint64 m_folderId = 0;
    bool m_cancelled = false;
    bool m_shown = false;

    QPlainTextEdit* m_text1;
    QRadioButton* m_option1;
    QRadioButton* m_option2;
    QLineEdit* m_text2;
    QPushButton* m_change;
    QLabel* m_label2;
    QProgressBar* m_progress;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
