#pragma once

#include "admin/DictionaryEditing.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The one editor of the three small trees: function rights (frmSysPurview), the user data dictionary
// (frmParameter) and the system data dictionary (frmSysParameter). The kind decides the window's name, texts and
// rules (DictionaryEditing::texts); saveId() is the edited entry, 0 for a new one.
class frmDictionary : public QDialog
{
    Q_OBJECT

public:
    explicit frmDictionary(DictionaryEditing::Kind kind, QWidget* parent = nullptr);

    qint64 saveId() const { return m_saveId; }

public Q_SLOTS:
    void addNew(); // "新增"
    void save();
    void remove();
    void nodeClicked(QTreeWidgetItem* item);

private:
    void reloadTree();
    void fillParents(qint64 selected);
    void clearForm();

    DictionaryEditing::Kind m_kind;
    DictionaryEditing::Texts m_texts;
    qint64 m_saveId = 0;

    QTreeWidget* m_tree = nullptr;
    QGroupBox* m_frame = nullptr;
    QLineEdit* m_name = nullptr;      // Text1
    QComboBox* m_parent = nullptr;    // Combo1
    QPlainTextEdit* m_memo = nullptr; // Text3
    QLineEdit* m_sort = nullptr;      // Text2 (function rights only)
};
