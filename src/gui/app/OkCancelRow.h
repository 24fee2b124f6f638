#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

// The "确定(&O)" and "取消(&C)" buttons of a dialog (Command1, Command2) on a row of their own at its right.
// Cancel rejects the dialog; the caller connects OK.
struct OkCancelRow
{
    // autoDefault false: Enter typed in a box of the dialog does not press OK.
    OkCancelRow(QDialog* dialog, bool autoDefault);

    QPushButton* ok;
    QPushButton* cancel;
    QHBoxLayout* layout;
};
