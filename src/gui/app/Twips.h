#pragma once

#include <QtMath>

// Sizes given in twips become device-independent pixels at 15 twips per pixel; Qt scales them for high dpi.
inline int twipsToPixels(int twips)
{
    return qRound(twips / 15.0);
}
