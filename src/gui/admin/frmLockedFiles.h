#pragma once

#include <QDialog>

class QTableWidget;

// Documents under a user lock, for managers: document, holder, since when, folder. "解除锁定" releases the lock of
// the selected document (LockedDocuments::release writes the log line and tells the holder) and reads the list
// again; "刷新" reads it again.
class frmLockedFiles : public QDialog
{
    Q_OBJECT

public:
    explicit frmLockedFiles(QWidget* parent = nullptr);

    // Reads the list; false (with the refusal shown) for someone who is no manager.
    bool load();

public Q_SLOTS:
    void release();

private:
    QTableWidget* m_grid;
};
