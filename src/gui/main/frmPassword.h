#pragma once

#include <QDialog>

class QLineEdit;

// "修改密码": changes the signed-in user's password.
class frmPassword : public QDialog
{
    Q_OBJECT

public:
    explicit frmPassword(QWidget* parent = nullptr);

private:
    void save();

    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_repeat;
};
