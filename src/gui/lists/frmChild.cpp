#include "frmChild.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

frmChild::frmChild(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmChild"));
    setWindowTitle(tr("我的文件夹"));
    m_commands = new QToolBar(this);
    m_commands->setObjectName(QStringLiteral("Toolbar1"));
    m_commands->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const struct
    {
        const char* key;
        const char* caption;
    } buttons[] = {
        {"drwd", QT_TR_NOOP("导入")}, {"xzwd", QT_TR_NOOP("下载")},    {"scwd", QT_TR_NOOP("删除")},
        {"fzwd", QT_TR_NOOP("复制")}, {"ydwd", QT_TR_NOOP("移动")},    {"qkwd", QT_TR_NOOP("清空")},
        {"cdsc", QT_TR_NOOP("删除")}, {"wdgx", QT_TR_NOOP("共享")},    {"drxz", QT_TR_NOOP("公共")},
        {"hywd", QT_TR_NOOP("还原")}, {"cxgx", QT_TR_NOOP("撤享")},    {"wdtx", QT_TR_NOOP("提醒")},
        {"sxlb", QT_TR_NOOP("刷新")}, {"exitwin", QT_TR_NOOP("退出")},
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

void frmChild::setTag(const QString& tag)
{
    m_tag.setText(tag);
}

QString frmChild::tag() const
{
    return m_tag.text();
}

void frmChild::ShowButton(const QString& keys)
{
    const QStringList shown = keys.split(QLatin1Char(','));
    for (QAction* action : m_commands->actions())
        action->setVisible(shown.contains(action->objectName()));
}

QStringList frmChild::visibleButtonKeys() const
{
    QStringList keys;
    for (QAction* action : m_commands->actions()) {
        if (action->isVisible())
            keys << action->objectName();
    }
    return keys;
}

void frmChild::setDetailRestrictions(bool hideShareTabs, bool disableToolbars)
{
    m_hideShareTabs = hideShareTabs;
    m_disableToolbars = disableToolbars;
}

void frmChild::CreateTmpFileList()
{
    // The list itself is not built yet.
}
