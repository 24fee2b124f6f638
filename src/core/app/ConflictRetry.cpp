#include "app/ConflictRetry.h"

#include "data/Db.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>

namespace ConflictRetry {

QString conflictText()
{
    return QCoreApplication::translate("ConflictRetry", "其他用户正在同时修改这些数据，操作未能完成，请稍后重试。");
}

Outcome run(Db& db, const std::function<Outcome()>& attempt)
{
    for (int n = 1;; ++n) {
        const Outcome outcome = attempt();
        if (outcome.kind != Outcome::Kind::Failed || !db.metConflict())
            return outcome;
        if (db.inTransaction())
            db.rollback();
        if (n == kAttempts)
            return Outcome::failed(conflictText());
        // A random pause of a growing length, so that the two sides of a deadlock do not meet again.
        QThread::msleep(QRandomGenerator::global()->bounded(10, 40) * n);
    }
}

} // namespace ConflictRetry
