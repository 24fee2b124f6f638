#include "gui/app/DocumentChanges.h"

#include <QTimer>

DocumentChanges* DocumentChanges::hub()
{
    static DocumentChanges* instance = new DocumentChanges;
    return instance;
}

void DocumentChanges::announce()
{
    Q_EMIT hub()->changed();
}

void DocumentChanges::follow(QObject* list, std::function<void()> reload)
{
    // A single-shot timer started again is still one timeout: several commands in a row cost one reload.
    auto* pending = new QTimer(list);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, list, std::move(reload));
    QObject::connect(hub(), &DocumentChanges::changed, pending, qOverload<>(&QTimer::start));
}
