#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolBar;
class QVBoxLayout;
struct Outcome;

// What the share, reminder and placement windows have in common: the chosen documents' names in Text1 under
// "将以下文件：", a grid of targets under its caption with a toolbar (Toolbar1) of an add and a remove button, and
// "确定(&O)" (cmdOK) and "取消(&C)" (cmdCancel). The caller hands over the id list (tag) and the names before the
// window is shown modally; nothing is written before "确定(&O)", and the grid starts empty.
class CollabDialog : public QDialog
{
    Q_OBJECT

public:
    void setTag(const QString& ids) { m_tag = ids; }
    QString tag() const { return m_tag; }
    // The names, one per line (CR LF or LF).
    void setNames(const QString& names);
    QTableWidget* grid() const { return m_grid; }

public Q_SLOTS:
    // "确定(&O)": writes through core; closes when done, stays open (with the reason shown) when it failed.
    void confirm();
    // The remove button: drops the grid's current row; nothing is written.
    void removeRow();

protected:
    CollabDialog(QWidget* parent, const char* objectName, const QString& caption, const QString& gridCaption,
                 const QStringList& headers, const QList<int>& widthsTwips);
    // Adds the two toolbar buttons; the add button runs addRows().
    void setKeys(const char* addKey, const QString& addCaption, const char* removeKey, const QString& removeCaption);
    QVBoxLayout* extraArea() const { return m_extra; }

    virtual void addRows() = 0;
    // Writes what the grid holds for the tag's documents.
    virtual Outcome write() = 0;

private:
    QString m_tag;
    QPlainTextEdit* m_names;
    QTableWidget* m_grid;
    QToolBar* m_toolbar;
    QVBoxLayout* m_extra;
};
