#pragma once

#include <QDialog>

// The about box "关于": the version (lblVersion), a link button to the vendor's web site (cmdWebSite) and
// "确定" (cmdOK).
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget* parent = nullptr);

    static QString versionText();
};
