/*
 * Locates soffice.bin: a non-empty environment override, else the fixed distribution path;
 * haveSoffice() accepts the path only when it is an executable regular file.
 */
#include "docstore/OfficeProgram.h"

#include <QFileInfo>

QString OfficeProgram::standardSoffice()
{
    return QStringLiteral("/usr/lib/libreoffice/program/soffice.bin");
}

QString OfficeProgram::soffice()
{
    const QString configured = qEnvironmentVariable("PELMORA_SOFFICE");
    return configured.isEmpty() ? standardSoffice() : configured;
}

bool OfficeProgram::haveSoffice()
{
    const QFileInfo program(soffice());
    return program.isFile() && program.isExecutable();
}
