#include "gui/app/DocumentChanges.h"

DocumentChanges* DocumentChanges::hub()
{
    static DocumentChanges* instance = new DocumentChanges;
    return instance;
}

void DocumentChanges::announce()
{
    Q_EMIT hub()->changed();
}
