#include "frmCooperation.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

frmCooperation::frmCooperation(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCooperation"));
    setWindowTitle(tr("协作区"));
    m_commands = new QToolBar(this);
    m_commands->setObjectName(QStringLiteral("Toolbar1"));
    m_commands->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const struct
    {
        const char* key;
        const char* caption;
    } buttons[] = {
        {"xzwd", QT_TR_NOOP("下载文档")},
        {"ycwd", QT_TR_NOOP("移除文档")},
        {"sdwd", QT_TR_NOOP("解锁锁定")},
        {"sxlb", QT_TR_NOOP("刷新列表")},
    };
    for (const auto& b : buttons) {
        QAction* action = m_commands->addAction(tr(b.caption));
        action->setObjectName(QLatin1String(b.key));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_commands);
    layout->addStretch();
}

void frmCooperation::setTag(const QString& tag)
{
    m_tag.setText(tag);
}

QString frmCooperation::tag() const
{
    return m_tag.text();
}

void frmCooperation::ShowButton(const QString& keys)
{
    const QStringList shown = keys.split(QLatin1Char(','));
    for (QAction* action : m_commands->actions())
        action->setVisible(shown.contains(action->objectName()));
}

QStringList frmCooperation::visibleButtonKeys() const
{
    QStringList keys;
    for (QAction* action : m_commands->actions()) {
        if (action->isVisible())
            keys << action->objectName();
    }
    return keys;
}

void frmCooperation::CreateTmpFileList()
{
    // The folder list is not built yet.
}
