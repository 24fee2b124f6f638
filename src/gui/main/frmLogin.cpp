/*
 * Runs the sign-in window. It fills the boxes from the profile's ini file and the secret store.
 * 确定, or Enter in the password box, calls signIn, which repeats attempt while the connection fails
 * and the user agrees to retry. attempt fetches the server configuration, checks the account
 * through RoleSignIn, stores or forgets the remembered account, fills the Session, and emits
 * signedIn before closing the dialog. The busy state is only the 确定 button's disabled state plus
 * the title, so every path that stops without closing must clear it. signInAs drives the same path
 * but leaves the remembered data untouched.
 */
#include "gui/main/frmLogin.h"

#include "app/HttpGet.h"
#include "app/IniFile.h"
#include "app/NetSettings.h"
#include "app/ProfileDirs.h"
#include "app/RoleSignIn.h"
#include "app/ServerConfigFetch.h"
#include "app/Session.h"
#include "app/SignIn.h"
#include "data/TextRoutines.h"
#include "gui/app/KeyFilter.h"
#include "gui/app/Prompt.h"
#include "gui/app/SecretStore.h"
#include "gui/main/frmNetSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {
// Nested "retry?" answers stop here; the window then returns to its ready state.
constexpr int kMaxRetries = 5;

// Keys the secret store by the lowercased account and the web server. So 'Admin' and 'admin' on
// one server share an entry, while the same account on two servers keeps two passwords.
QString secretKey(const QString& account, const QString& webServer)
{
    return account.toLower() + QLatin1Char('@') + WithHttpScheme(webServer);
}

// The configured web server, "http://" added when it was typed without a scheme.
QString configuredWebServer()
{
    return WithHttpScheme(GetFromINI(QStringLiteral("web"), QStringLiteral("webserver"), ProfileDirs::iniPath()));
}

// Selects the whole text of a box when it is clicked into.
class SelectAllOnClick : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Reacts to both a click and keyboard focus, so tabbing into a box selects its text too.
        // The event is never consumed.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        }
        return false;
    }
};
} // namespace

frmLogin::frmLogin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(tr("用户登录"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("User"));
    m_user->setMaxLength(20);
    m_pwd = new QLineEdit(this);
    m_pwd->setObjectName(QStringLiteral("Pwd"));
    m_pwd->setEchoMode(QLineEdit::Password);
    m_check = new QCheckBox(tr("记住我的密码"), this);
    m_check->setObjectName(QStringLiteral("Check1"));
    m_ok = new QPushButton(tr("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("Command1"));
    m_quit = new QPushButton(tr("退出(&C)"), this);
    m_quit->setObjectName(QStringLiteral("Command2"));
    m_netSettings = new QPushButton(tr("网络设置(&S)"), this);
    m_netSettings->setObjectName(QStringLiteral("CurtButton3"));
    // No button is an auto-default, so Enter in a box is not turned into a button click. The key
    // filter below decides what Enter does.
    m_ok->setAutoDefault(false);
    m_quit->setAutoDefault(false);
    m_netSettings->setAutoDefault(false);

    auto* title = new QLabel(Prompt::appTitle(), this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("帐号"), this), 0, 0);
    grid->addWidget(m_user, 0, 1);
    grid->addWidget(new QLabel(tr("密码"), this), 1, 0);
    grid->addWidget(m_pwd, 1, 1);
    grid->addWidget(m_check, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_netSettings);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_quit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addSpacing(12);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    auto* keys = new KeyFilter(this);
    m_user->installEventFilter(keys);
    m_pwd->installEventFilter(keys);
    connect(keys, &KeyFilter::enterPressed, this, [this](QObject* watched) {
        if (watched == m_pwd)
            signIn();
        else
            m_pwd->setFocus(Qt::TabFocusReason);
    });
    auto* selectAll = new SelectAllOnClick(this);
    m_user->installEventFilter(selectAll);
    m_pwd->installEventFilter(selectAll);

    connect(m_ok, &QPushButton::clicked, this, &frmLogin::signIn);
    // Ends the application's event loop with status 0, rather than only rejecting the dialog.
    connect(m_quit, &QPushButton::clicked, qApp, [] { QApplication::exit(0); });
    connect(m_netSettings, &QPushButton::clicked, this, &frmLogin::openNetworkSettings);

    loadRemembered();
    adjustSize();
    // The size is fixed to what the layout asks for, and the window is then centred in the primary
    // screen's area left free by task bars.
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool frmLogin::isBusy() const
{
    // Busy is read back from the 确定 button, which is the only state setBusy changes besides the
    // title.
    return !m_ok->isEnabled();
}

void frmLogin::setBusy(bool busy, const QString& readyCaption)
{
    // An empty readyCaption restores the title 用户登录. signIn passes 登录 after a declined or
    // exhausted retry.
    setWindowTitle(busy ? tr("正在登录，请稍候....") : (readyCaption.isEmpty() ? tr("用户登录") : readyCaption));
    m_ok->setEnabled(!busy);
}

void frmLogin::loadRemembered()
{
    const QString ini = ProfileDirs::iniPath();
    const QString user = GetFromINI(QStringLiteral("login"), QStringLiteral("user"), ini);
    // An older installation kept the password in sys.ini itself; it moves to the secret store at the next sign-in.
    QString pwd = GetFromINI(QStringLiteral("login"), QStringLiteral("pwd"), ini);
    // The secret store is consulted only when the ini file holds no password and an account is
    // known. The key uses the web server as written in the ini file, which secretKey completes
    // with a scheme.
    if (pwd.isEmpty() && !user.isEmpty()) {
        const QString web = GetFromINI(QStringLiteral("web"), QStringLiteral("webserver"), ini);
        SecretStore::read(secretKey(user, web), &pwd);
    }
    m_user->setText(user);
    m_pwd->setText(pwd);
    // Checked only when both an account and a password were found; a stored account alone leaves
    // the box unchecked.
    m_check->setChecked(!user.isEmpty() && !pwd.isEmpty());
}

void frmLogin::rememberOrForget(const QString& account, const QString& password)
{
    const QString ini = ProfileDirs::iniPath();
    // The key uses the server the current attempt put into Session, not the ini value read when
    // the window opened.
    const QString web = Session::instance().server.WebServer;
    const bool remember = m_check->isChecked();
    // When the box is unchecked, the stored account is written as empty rather than removed.
    if (!WriteToINI(QStringLiteral("login"), QStringLiteral("user"), remember ? account : QString(), ini))
        Prompt::plain(this, tr("写帐号信息出错！"));
    // The password itself never goes into sys.ini.
    if (!WriteToINI(QStringLiteral("login"), QStringLiteral("pwd"), QString(), ini))
        Prompt::plain(this, tr("写密码出错！"));
    // Forgetting removes the secret for this account on this server only.
    if (!remember) {
        SecretStore::remove(secretKey(account, web));
        return;
    }
    if (SecretStore::write(secretKey(account, web), password) == SecretStore::Result::Unavailable &&
        GetFromINI(QStringLiteral("login"), QStringLiteral("nosecretstore"), ini).isEmpty()) {
        Prompt::information(this, tr("系统的密码保管服务不可用，密码不会被记住；下次登录时请重新输入密码。"));
        WriteToINI(QStringLiteral("login"), QStringLiteral("nosecretstore"), QStringLiteral("1"), ini);
    }
}

void frmLogin::signIn()
{
    // An account or password made only of whitespace counts as empty. This check runs before the
    // busy state is set.
    if (m_user->text().trimmed().isEmpty() || m_pwd->text().trimmed().isEmpty()) {
        Prompt::error(this, tr("帐号与密码都不能为空。"));
        return;
    }
    // Only ConnectionFailed loops. With kMaxRetries 5, a failure at each of retry 0 to 4 asks
    // whether to retry. A failure at retry 5 ends with an error, so at most six attempts are made.
    for (int retry = 0;; ++retry) {
        QString failure;
        const Attempt result = attempt(&failure);
        // On Done the dialog is already closed, and on Stopped attempt has already cleared the
        // busy state.
        if (result != Attempt::ConnectionFailed)
            return;
        const QString description = tr("错误描述：【%1】").arg(failure);
        if (retry >= kMaxRetries) {
            // No more retries are offered, but the user still learns why the last one failed.
            Prompt::error(this, tr("网络连接失败。") + QLatin1Char('\n') + description);
            setBusy(false, tr("登录"));
            return;
        }
        const Prompt::Answer answer =
            Prompt::ask(this, tr("网络连接失败，是否尝试重新进行连接?") + QLatin1Char('\n') + description,
                        Prompt::Buttons::YesNo, Prompt::Answer::Yes);
        if (answer != Prompt::Answer::Yes) {
            setBusy(false, tr("登录"));
            return;
        }
    }
}

void frmLogin::signInAs(const QString& account, const QString& password)
{
    m_user->setText(account);
    m_pwd->setText(password);
    // While this flag is set, attempt skips rememberOrForget, so a scripted sign-in leaves the
    // remembered account and secrets as they were. The flag is cleared once signIn returns,
    // retries included.
    m_keepRemembered = true;
    signIn();
    m_keepRemembered = false;
}

frmLogin::Attempt frmLogin::attempt(QString* failure)
{
    // Busy for the whole attempt. Every Stopped return clears it; a ConnectionFailed return leaves
    // that to signIn.
    setBusy(true);
    Session& session = Session::instance();
    const QString webServer = configuredWebServer();
    // Stored before the fetch, so the session holds the server even when the fetch fails.
    session.server.WebServer = webServer;

    QStringList fields;
    QString error;
    const NetSettings net = NetSettings::load();
    const FetchStatus status = FetchServerConfig(webServer, net, &fields, &error);
    if (status == FetchStatus::Failed) {
        Prompt::error(this, error);
        setBusy(false);
        return Attempt::Stopped;
    }
    if (status == FetchStatus::Invalid) {
        Prompt::error(this, tr("获取服务器数据出错,请检查网络设置。"));
        setBusy(false);
        return Attempt::Stopped;
    }
    ServerConfig config;
    if (!ServerConfig::fromFields(fields, webServer, &config, &error)) {
        *failure = error;
        return Attempt::ConnectionFailed;
    }
    // The session's server is replaced only after the fields parsed.
    session.server = config;

    CurrentUser user;
    bool accepted = false;
    const Outcome outcome =
        RoleSignIn::connectAndCheck(session.db(), config, m_user->text(), m_pwd->text(), &user, &accepted, net);
    if (outcome.kind == Outcome::Kind::Failed) {
        *failure = outcome.message;
        return Attempt::ConnectionFailed;
    }
    // Remembering depends on accepted, not on outcome.ok(), so it can happen even when the check
    // below then refuses the sign-in.
    if (accepted && !m_keepRemembered)
        rememberOrForget(m_user->text().trimmed(), KeepLettersDigits(m_pwd->text()));
    if (!outcome.ok()) {
        Prompt::error(this, outcome.message);
        setBusy(false);
        return Attempt::Stopped;
    }
    session.user = user;
    SignIn::resetUnviewedMessages(session.db(), user.usercode);
    SignIn::logSignIn(session.db(), user.usercode);
    // Compared with the raw box text, case-sensitive and untrimmed, so only exactly "system"
    // raises the flag.
    const bool systemMenu = m_user->text() == QLatin1String("system");
    Q_EMIT signedIn(systemMenu);
    // accept() runs after signedIn, so listeners already find session.user set while the dialog is
    // still open.
    accept();
    return Attempt::Done;
}

void frmLogin::openNetworkSettings()
{
    // Modal. attempt reloads NetSettings each time, so whatever the settings hold when 确定 is next
    // pressed is used.
    frmNetSet dialog(this);
    dialog.exec();
}
