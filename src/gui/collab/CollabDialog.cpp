/*
 * Builds the dialog the share, reminder and placement windows share: subclasses add their toolbar
 * buttons through setKeys, fill rows in addRows and save in write. confirm runs write and shows
 * its outcome; only on success does it announce the document change and accept, so a failed write
 * leaves the dialog open with its rows intact. removeRow only edits the grid.
 */
#include "gui/collab/CollabDialog.h"

#include "data/Outcome.h"
#include "gui/app/DocumentChanges.h"
#include "gui/app/GridCells.h"
#include "gui/app/OutcomePrompt.h"
#include "gui/app/Twips.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

CollabDialog::CollabDialog(QWidget* parent, const char* objectName, const QString& caption, const QString& gridCaption,
                           const QStringList& headers, const QList<int>& widthsTwips)
    : QDialog(parent)
{
    setObjectName(QLatin1String(objectName));
    setWindowTitle(caption);
    setModal(true);

    m_names = new QPlainTextEdit(this);
    m_names->setObjectName(QStringLiteral("Text1"));
    m_names->setReadOnly(true);
    m_names->setFixedHeight(twipsToPixels(1200));

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    m_grid = new QTableWidget(0, headers.size(), this);
    m_grid->setObjectName(QStringLiteral("VSFlexGrid1"));
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setFixedHeight(twipsToPixels(280));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // A negative width hides its column, zero keeps Qt's default and a positive one is converted
    // from twips, so 1500 gives 100 pixels. widthsTwips may be shorter than headers, and the
    // columns past its end keep their defaults.
    for (int column = 0; column < widthsTwips.size(); ++column) {
        if (widthsTwips.at(column) < 0)
            m_grid->setColumnHidden(column, true);
        else if (widthsTwips.at(column) > 0)
            m_grid->setColumnWidth(column, twipsToPixels(widthsTwips.at(column)));
    }
    // Departments, names and folder paths show whole.
    GridCells::keepFitted(m_grid, {1, 2});

    auto* ok = new QPushButton(tr("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(tr("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CollabDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The extra area sits to the left of the buttons on the bottom row and starts empty;
    // subclasses reach it through extraArea to add their own widgets.
    m_extra = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(m_extra);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("将以下文件："), this));
    layout->addWidget(m_names);
    layout->addWidget(new QLabel(gridCaption, this));
    layout->addWidget(m_toolbar);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(twipsToPixels(7800), twipsToPixels(6000));
}

void CollabDialog::setKeys(const char* addKey, const QString& addCaption, const char* removeKey,
                           const QString& removeCaption)
{
    QAction* add = m_toolbar->addAction(addCaption);
    add->setObjectName(QLatin1String(addKey));
    connect(add, &QAction::triggered, this, &CollabDialog::addRows);
    QAction* remove = m_toolbar->addAction(removeCaption);
    remove->setObjectName(QLatin1String(removeKey));
    connect(remove, &QAction::triggered, this, &CollabDialog::removeRow);
}

void CollabDialog::setNames(const QString& names)
{
    // The text is copied before replace, which changes its string in place; CR LF pairs become LF
    // so both line endings give one name per line.
    m_names->setPlainText(QString(names).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void CollabDialog::removeRow()
{
    // An empty grid has nothing to drop, and the fallback to row 0 below needs at least one row.
    if (m_grid->rowCount() == 0)
        return;
    const int row = m_grid->currentRow();
    // Like the grid control it replaces, the first data row is current until another is chosen.
    m_grid->removeRow(row >= 0 ? row : 0);
}

void CollabDialog::confirm()
{
    const Outcome outcome = write();
    // The outcome is shown before the decision, so a failure's message appears while the dialog
    // stays open; on success the change is announced before accept closes it.
    OutcomePrompt::show(this, outcome);
    if (outcome.ok()) {
        DocumentChanges::announce();
        accept();
    }
}
