#pragma once

#include <QString>

// The one-line texts the detail panel shows in place of a preview.
namespace PreviewTexts {
// "此类文档不能预览。": a kind of file without a preview.
QString unknownKind();
// "无法预览此文档。": damaged, unreadable, or the conversion failed.
QString cannotPreview();
// "文档太大，不能预览。"
QString tooLarge();
// "文档受密码保护，不能预览。"
QString protectedDocument();
// "没有安装 LibreOffice，不能预览此类文档。"
QString noOffice();
// "没有安装 pdftoppm（poppler-utils），不能预览此类文档。"
QString noRenderer();
// "正在生成预览..."
QString working();
} // namespace PreviewTexts
