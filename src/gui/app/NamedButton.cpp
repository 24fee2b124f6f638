/*
 * Makes a push button whose objectName is the given name and which Enter does not press.
 */
#include "gui/app/NamedButton.h"

#include <QPushButton>

QPushButton* namedButton(QWidget* parent, const QString& text, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
