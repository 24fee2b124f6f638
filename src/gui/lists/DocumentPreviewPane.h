#pragma once

#include "preview/DocumentPreview.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTimer;
class PreviewImageView;

// The preview beside the detail panel's tabs: the selected version's first page, image or text, made off the
// user-interface thread (DocumentPreview) and replaced as the selection moves; a document without a preview says
// why in one line. Controls: panePreview holding the pages imgPreview, txtPreview (read-only) and lblPreview (the
// line, also "正在生成预览..." while a preview takes longer than a moment).
class DocumentPreviewPane : public QWidget
{
    Q_OBJECT

public:
    enum class Showing { Nothing, Working, Image, Text, Message };

    explicit DocumentPreviewPane(QWidget* parent = nullptr);

    // Previews row id (a version or a default row); 0 empties the pane. The pending preview of another row is
    // dropped. The same stamp of the row shown or in work is left as it is.
    void showDocument(qint64 id);
    void clear();

    qint64 document() const { return m_id; }
    Showing showing() const { return m_showing; }
    QImage image() const;
    QString text() const;
    QString message() const;
    // Whether the last preview came out of the cache.
    bool fromCache() const { return m_fromCache; }
    DocumentPreview* preview() const { return m_preview; }

Q_SIGNALS:
    // The preview of id is shown (or the line saying why there is none).
    void previewShown(qint64 id);

private:
    void showResult(qint64 id, const PreviewResult& result);
    void showMessage(const QString& text, Showing showing);

    DocumentPreview* m_preview;
    QStackedWidget* m_pages;
    PreviewImageView* m_image;
    QPlainTextEdit* m_text;
    QLabel* m_message;
    QTimer* m_workingDelay;
    qint64 m_id = 0;
    DocumentPreview::Source m_source;
    Showing m_showing = Showing::Nothing;
    bool m_fromCache = false;
};
