#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The network-settings window: shows the web server address of sys.ini, tests it by fetching the server page and
// saves it (trimmed) once the page answers with nine fields. Controls: Text1 (address), Command1 "测试(&T)",
// Command2 "保存(&O)", Command3 "退出(&C)".
class frmNetSet : public QDialog
{
    Q_OBJECT

public:
    explicit frmNetSet(QWidget* parent = nullptr);

private:
    void test();
    void save();
    // Fetches the page for the untrimmed address; false when the fetch failed (its message already shown).
    bool fetch(bool* nineFields);

    QLineEdit* m_text;
};
