#pragma once

#include "lists/ListSearch.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The advanced search "高级查找" of a my-folder window: keyword, extension, creator and, when ticked, an import
// date range (preset to the last 30 days). "查找" hands the fields to the list, which searches and reloads; the
// window stays open for further searches until "取消".
//
// Controls: Text1 "关键字:", Text2 "文件扩展名:", Text3 "创建者:", Text4 "内容包含:" (a phrase in the documents'
// indexed text), Check1 "文档导入时间", DTPicker1 "到" DTPicker2, cmdFind "查找", cmdCancel "取消".
class frmSearch : public QDialog
{
    Q_OBJECT

public:
    explicit frmSearch(QWidget* parent = nullptr);

    // The fields as typed.
    ListSearch::Advanced fields() const;

Q_SIGNALS:
    void searchRequested(const ListSearch::Advanced& fields);

private:
    QLineEdit* m_keyword;
    QLineEdit* m_fileType;
    QLineEdit* m_creator;
    QLineEdit* m_content;
    QCheckBox* m_byAddTime;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QPushButton* m_find;
    QPushButton* m_cancel;
};
