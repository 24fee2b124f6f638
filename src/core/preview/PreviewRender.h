#pragma once

#include "preview/PreviewResult.h"

#include <QByteArray>
#include <QString>
#include <atomic>

// The drawing steps of a preview, each bounded in time and memory; they run off the user-interface thread and
// stop soon after cancelled is set. Failures come back as refusals with the panel's one line.
namespace PreviewRender {
// An image file read at most `pixels` on its longer side (a scaled read where the format allows it). Images of
// absurd dimensions (a decompression bomb) are refused before anything is decoded.
PreviewResult image(const QString& path, int pixels);
// The start of a plain text: UTF-8 (a sequence cut at the end ignored) or a BOM's encoding, else GB18030.
PreviewResult text(const QByteArray& head);
QString decodeText(const QByteArray& head, bool* binary = nullptr);
// Page 1 of a PDF drawn by poppler's pdftoppm (as PPM) at `pixels` on its longer side; the child is killed when
// cancelled or past timeoutMs.
PreviewResult pdfPage(const QString& pdf, int pixels, const std::atomic_bool& cancelled, int timeoutMs = 30000);
// pdftoppm is installed.
bool havePdfRenderer();
} // namespace PreviewRender
