#pragma once

#include <QString>

// Where LibreOffice's soffice.bin is, for every part that starts it (the document bridge, the indexer's
// conversions): $PELMORA_SOFFICE when set (a LibreOffice installed elsewhere, /opt/libreoffice…/program/soffice.bin),
// else the distribution's place. soffice.bin is run directly, not through the "soffice" shell wrapper.
class OfficeProgram
{
public:
    static QString standardSoffice();
    static QString soffice();
    // soffice() is there and may be run.
    static bool haveSoffice();
};
