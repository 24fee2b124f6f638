#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// The rename window "重命名": Text1 "新名称：" with the proposed name; the tag selects the mode, "2" a document
// (hidden Label2 its row id, Label3 its old name), "1" a template (its row id handed over with the name).
// "确定(&O)" (cmdOK), also Enter in Text1, renames through DocumentRename and closes; "取消(&C)" (cmdCancel)
// closes. Typing . : , ? * \ / < > ' " | in Text1 beeps and the character is dropped.
class frmNewName : public QDialog
{
    Q_OBJECT

public:
    explicit frmNewName(QWidget* parent = nullptr);

    // Gives the document window's item "文档重命名" (wdcmm) this window in document mode; after a rename the
    // window's FileName and captions follow the new name.
    static void installDocumentCommand();

    QString tag() const { return m_tag; }
    // Document mode: the document window's FileID and FileName.
    void setDocument(qint64 fileId, const QString& fileName);
    // Template mode: the template's row id and its name without extension.
    void setTemplate(qint64 templateId, const QString& name);
    // The name stored by a successful rename (trimmed and cleaned), empty before.
    QString newName() const { return m_newName; }

public Q_SLOTS:
    void confirm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_tag;
    qint64 m_id = 0;
    QString m_newName;
    QLineEdit* m_text1;
    QLabel* m_label2;
    QLabel* m_label3;
};
