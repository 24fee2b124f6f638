#pragma once

#include <QObject>
#include <QString>

// The key filter of a name box: typing one of the refused characters beeps and drops it. Enter is reported
// through enterPressed (and then dropped) when the box acts on it. Pasted text passes: the names are cleaned
// before they are stored.
class NameKeyFilter : public QObject
{
    Q_OBJECT

public:
    NameKeyFilter(const QString& refused, bool reportEnter, QObject* parent = nullptr);

    // . : , ? * \ / < > ' " | ] [  (the new-document window's name box)
    static QString documentNameCharacters();
    // The same without the brackets (the scan dialog's name box, the name of the document properties).
    static QString scanNameCharacters();

Q_SIGNALS:
    void enterPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_refused;
    bool m_reportEnter;
};
