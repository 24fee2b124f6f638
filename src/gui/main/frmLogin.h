#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The sign-in window: fetches the server settings, opens the shared connection, checks the account and hands
// over to the main window through signedIn().
class frmLogin : public QDialog
{
    Q_OBJECT

public:
    explicit frmLogin(QWidget* parent = nullptr);

    bool isBusy() const;

public Q_SLOTS:
    // Starts a sign-in, as "确定(&O)" or Enter in the password box do.
    void signIn();
    // Signs in with these credentials as typing them and pressing "确定(&O)" would, but leaves what the profile
    // remembers (account, secret store) as it is: the command-line sign-in check (SignInCheck) uses it.
    void signInAs(const QString& account, const QString& password);

Q_SIGNALS:
    // The account was accepted and the session filled; systemMenu is true when "system" was typed exactly.
    void signedIn(bool systemMenu);

private:
    enum class Attempt { Done, Stopped, ConnectionFailed };
    Attempt attempt(QString* failure);
    void setBusy(bool busy, const QString& readyCaption = QString());
    void rememberOrForget(const QString& usercode, const QString& password);
    void loadRemembered();
    void openNetworkSettings();

    QLineEdit* m_user;
    QLineEdit* m_pwd;
    QCheckBox* m_check;
    QPushButton* m_ok;
    QPushButton* m_quit;
    QPushButton* m_netSettings;
    bool m_keepRemembered = false;
};
