#pragma once

#include <QStringList>

// A look at the container of the old binary Office formats (a compound file: a small file system of sectors)
// before LibreOffice gets it. LibreOffice reads a compound file it cannot place as plain text and returns its bytes
// as words; checking the container first makes a damaged file unreadable instead.
class CompoundFile
{
public:
    static bool hasSignature(const QByteArray& head);
    // Empty when the file is a whole compound file (no sector in use lies past its end, no chain runs in a loop)
    // holding one of the streams named (any stream when none is named); otherwise what is wrong.
    static QString problem(const QString& path, const QStringList& streams);
};
