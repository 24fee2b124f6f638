#pragma once

#include <QString>

class QPushButton;
class QWidget;

// A push button carrying its control name as objectName; Enter in a text box of its window does not press it.
QPushButton* namedButton(QWidget* parent, const QString& text, const char* name);
