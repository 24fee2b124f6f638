/*
 * Builds the advanced-search dialog and turns its widgets into a ListSearch::Advanced value. The
 * constructor creates the fields, lays them out in a grid and connects cmdFind so that every click
 * emits searchRequested with a fresh fields() snapshot. Only cmdCancel rejects, so the dialog
 * stays open across any number of searches and the list does the searching.
 */
#include "gui/lists/frmSearch.h"

#include "gui/app/Twips.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmSearch::frmSearch(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(tr("高级查找"));

    m_keyword = new QLineEdit(this);
    m_keyword->setObjectName(QStringLiteral("Text1"));
    m_fileType = new QLineEdit(this);
    m_fileType->setObjectName(QStringLiteral("Text2"));
    m_creator = new QLineEdit(this);
    m_creator->setObjectName(QStringLiteral("Text3"));
    m_content = new QLineEdit(this);
    m_content->setObjectName(QStringLiteral("Text4"));
    m_byAddTime = new QCheckBox(tr("文档导入时间"), this);
    m_byAddTime->setObjectName(QStringLiteral("Check1"));
    // Both ends of the range come from one reading of today, so the preset covers exactly the 30
    // days before today.
    const QDate today = QDate::currentDate();
    m_from = new QDateEdit(today.addDays(-30), this);
    m_from->setObjectName(QStringLiteral("DTPicker1"));
    m_to = new QDateEdit(today, this);
    m_to->setObjectName(QStringLiteral("DTPicker2"));
    for (QDateEdit* date : {m_from, m_to}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    }
    m_find = new QPushButton(tr("查找"), this);
    m_find->setObjectName(QStringLiteral("cmdFind"));
    // As the default button, cmdFind is triggered by Enter in any line edit. Turning autoDefault
    // off on cmdCancel keeps focus on it from taking that role.
    m_find->setDefault(true);
    m_cancel = new QPushButton(tr("取消"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setAutoDefault(false);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(tr("关键字:"), this), 0, 0);
    form->addWidget(m_keyword, 0, 1);
    form->addWidget(new QLabel(tr("文件扩展名:"), this), 1, 0);
    form->addWidget(m_fileType, 1, 1);
    form->addWidget(new QLabel(tr("创建者:"), this), 2, 0);
    form->addWidget(m_creator, 2, 1);
    form->addWidget(new QLabel(tr("内容包含:"), this), 4, 0);
    form->addWidget(m_content, 4, 1);
    auto* dates = new QHBoxLayout;
    dates->addWidget(m_from, 1);
    dates->addWidget(new QLabel(tr("到"), this));
    dates->addWidget(m_to, 1);
    // The date row is row 3, between the creator row (2) and the content row (4). The order of the
    // addWidget calls does not matter in a grid, only the row numbers do.
    form->addWidget(m_byAddTime, 3, 0);
    form->addLayout(dates, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_find);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The width is fixed at 5400 twips converted to pixels, and the height follows the layout's
    // size hint.
    resize(twipsToPixels(5400), sizeHint().height());

    connect(m_find, &QPushButton::clicked, this, [this] { Q_EMIT searchRequested(fields()); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ListSearch::Advanced frmSearch::fields() const
{
    ListSearch::Advanced f;
    f.keyword = m_keyword->text();
    f.fileType = m_fileType->text();
    f.creator = m_creator->text();
    f.content = m_content->text();
    // The dates are returned whether or not the box is ticked, so a consumer must test byAddTime
    // before using from and to.
    f.byAddTime = m_byAddTime->isChecked();
    f.from = m_from->date();
    f.to = m_to->date();
    return f;
}
