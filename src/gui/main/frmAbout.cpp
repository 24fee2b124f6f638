/*
 * Builds the about dialog. It shows the application title in a bold font 1.4 times the usual size,
 * the version line, a flat link-style button that opens the vendor's web site, and a default OK
 * button. The site button is shown only when that page is configured. The dialog keeps the fixed
 * size its layout needs, so it cannot be resized.
 */
#include "gui/main/frmAbout.h"

#include "gui/app/Prompt.h"
#include "gui/main/DesktopUtilities.h"

#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef PELMORA_VERSION
// Used only when the build defines no version; the dialog then reads 版本 0.
#define PELMORA_VERSION "0"
#endif

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("关于"));

    auto* title = new QLabel(Prompt::appTitle(), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    auto* version = new QLabel(versionText(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    auto* site = new QPushButton(tr("访问Pelmora官网"), this);
    site->setObjectName(QStringLiteral("cmdWebSite"));
    site->setVisible(VendorPages::isSet(VendorPages::Page::WebSite));
    site->setFlat(true);
    site->setCursor(Qt::PointingHandCursor);
    // Not an auto-default, so Enter keeps going to 确定, which is the default button.
    site->setAutoDefault(false);
    auto* ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(site, &QPushButton::clicked, this,
            [this] { DesktopUtilities::openVendorPage(this, VendorPages::Page::WebSite); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(site);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(version);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString frmAbout::versionText()
{
    return tr("版本 ") + QStringLiteral(PELMORA_VERSION);
}
