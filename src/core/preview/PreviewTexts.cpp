/*
 * Each function returns its panel line through QCoreApplication::translate in the "PreviewTexts"
 * context, so an installed translator can replace the Chinese source text, which shows unchanged
 * without one.
 */
#include "preview/PreviewTexts.h"

#include <QCoreApplication>

namespace PreviewTexts {

QString unknownKind()
{
    return QCoreApplication::translate("PreviewTexts", "此类文档不能预览。");
}

QString cannotPreview()
{
    return QCoreApplication::translate("PreviewTexts", "无法预览此文档。");
}

// PreviewRender::image gives this from the header's size alone, before decoding, when a side
// passes 40000 or the area passes 100 million pixels.
QString tooLarge()
{
    return QCoreApplication::translate("PreviewTexts", "文档太大，不能预览。");
}

QString protectedDocument()
{
    return QCoreApplication::translate("PreviewTexts", "文档受密码保护，不能预览。");
}

QString noOffice()
{
    return QCoreApplication::translate("PreviewTexts", "没有安装 LibreOffice，不能预览此类文档。");
}

// PreviewRender::pdfPage gives this when pdftoppm is not on the path or does not start within ten
// seconds.
QString noRenderer()
{
    return QCoreApplication::translate("PreviewTexts", "没有安装 pdftoppm（poppler-utils），不能预览此类文档。");
}

QString working()
{
    return QCoreApplication::translate("PreviewTexts", "正在生成预览...");
}

} // namespace PreviewTexts
