/*
 * Turns the QtKeychain read, write and delete jobs into blocking calls. Each call builds a job for
 * the account under one service name, and run starts it and spins a local event loop until the job
 * finishes or five seconds pass. Job errors map to Ok, NotFound or Unavailable. Built without
 * keychain support, every call returns Unavailable and leaves password untouched.
 */
#include "gui/app/SecretStore.h"

#ifdef PELMORA_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

#include <QEventLoop>
#include <QTimer>
#include <memory>

namespace {
const char* const kService = "pelmora";
constexpr int kTimeoutMs = 5000;

#ifdef PELMORA_HAVE_KEYCHAIN
// Shared between run and the finished handler, so a job that ends after run has returned still
// writes into live memory rather than a finished stack frame.
struct JobOutcome
{
    bool finished = false;
    SecretStore::Result result = SecretStore::Result::Unavailable;
    QString text;
};

// Runs a job and waits for it. A job that outlives the timeout deletes itself when it finally ends.
std::shared_ptr<JobOutcome> run(QKeychain::Job* job)
{
    auto outcome = std::make_shared<JobOutcome>();
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome, &loop](QKeychain::Job* j) {
        outcome->finished = true;
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j))
            outcome->text = read->textData();
        switch (j->error()) {
        case QKeychain::NoError:
            outcome->result = SecretStore::Result::Ok;
            break;
        case QKeychain::EntryNotFound:
            outcome->result = SecretStore::Result::NotFound;
            break;
        default:
            outcome->result = SecretStore::Result::Unavailable;
        }
        if (loop.isRunning())
            loop.quit();
    });
    // The timer's context is the loop, so the timer goes with the loop when run returns and cannot
    // quit anything later.
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    // A job may finish inside start; the flag then skips the loop, which would otherwise wait out
    // the full timeout, because quit is only called on a running loop.
    if (!outcome->finished)
        loop.exec();
    if (!outcome->finished) {
        // The loop is gone; the job must not touch it when it ends later.
        QObject::disconnect(job, nullptr, nullptr, nullptr);
    }
    return outcome;
}
#endif
} // namespace

namespace SecretStore {

Result read(const QString& account, QString* password)
{
#ifdef PELMORA_HAVE_KEYCHAIN
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService));
    job->setKey(account);
    const auto outcome = run(job);
    // On NotFound or Unavailable, password keeps whatever the caller put in it.
    if (outcome->result == Result::Ok)
        *password = outcome->text;
    return outcome->result;
#else
    Q_UNUSED(account);
    Q_UNUSED(password);
    return Result::Unavailable;
#endif
}

Result write(const QString& account, const QString& password)
{
#ifdef PELMORA_HAVE_KEYCHAIN
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
    job->setKey(account);
    job->setTextData(password);
    return run(job)->result;
#else
    Q_UNUSED(account);
    Q_UNUSED(password);
    return Result::Unavailable;
#endif
}

Result remove(const QString& account)
{
#ifdef PELMORA_HAVE_KEYCHAIN
    auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kService));
    job->setKey(account);
    return run(job)->result;
#else
    Q_UNUSED(account);
    return Result::Unavailable;
#endif
}

} // namespace SecretStore
