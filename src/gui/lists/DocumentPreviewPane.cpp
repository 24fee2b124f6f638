/*
 * Shows one document row's preview on a stack of four pages (blank, image, text, message) and
 * records which page is up. showDocument loads the row and skips the work when the same version is
 * already shown or being made. Otherwise it clears the pane, starts a single-shot timer for the
 * working line and asks DocumentPreview for a result. The finished signal lands in showResult,
 * which drops results for any id other than m_id. m_showing names the visible page, and image(),
 * text() and message() answer only for that page, so contents left in hidden widgets are not
 * reported.
 */
#include "gui/lists/DocumentPreviewPane.h"

#include "app/Session.h"
#include "data/Db.h"
#include "docstore/DocumentRow.h"
#include "preview/PreviewTexts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

// The picture as wide as the pane (never enlarged), its lower part reached by scrolling: a page's text is read at
// the pane's width, not shrunk to fit its height.
class PreviewImageView : public QScrollArea
{
public:
    // The label is the scroll area's widget, but its size is set by hand in fit() rather than by
    // the area.
    explicit PreviewImageView(QWidget* parent) : QScrollArea(parent), m_label(new QLabel(this))
    {
        setObjectName(QStringLiteral("imgPreview"));
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // fit() keeps the picture within the viewport's room, so there is nothing to scroll
        // sideways.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_label->setAlignment(Qt::AlignCenter);
        setWidget(m_label);
    }
    void setImage(const QImage& image)
    {
        m_image = image;
        // A new picture starts at its top, not at the offset left by the previous one.
        verticalScrollBar()->setValue(0);
        fit();
    }
    QImage image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        // The fitted width depends on the viewport, so every resize scales the picture again from
        // the kept original.
        fit();
    }

private:
    void fit()
    {
        if (m_image.isNull()) {
            m_label->setPixmap(QPixmap());
            m_label->resize(0, 0);
            return;
        }
        // The scroll bar's room is kept whether it shows or not, so that the width does not flip back and forth.
        const int room = viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 8;
        // Example: viewport 500 and a scroll bar extent of 16 give a room of 476. A 1200-wide
        // image is scaled to 476, and a 300-wide one stays 300 because it is never enlarged. With
        // that extent, a viewport narrower than 25 gives a room below 1, and the width is held at
        // 1.
        const int width = qBound(1, room, m_image.width());
        const QImage scaled = m_image.scaledToWidth(width, Qt::SmoothTransformation);
        m_label->setPixmap(QPixmap::fromImage(scaled));
        // Two pixels more than the picture, so the centred picture has one pixel free on each
        // side.
        m_label->resize(scaled.size() + QSize(2, 2));
    }

    QLabel* m_label;
    QImage m_image;
};

namespace {
// A cached preview comes within this; only slower ones say they are being made.
constexpr int kWorkingDelayMs = 200;
} // namespace

DocumentPreviewPane::DocumentPreviewPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("panePreview"));
    m_preview = new DocumentPreview(this);
    m_pages = new QStackedWidget(this);
    m_image = new PreviewImageView(m_pages);
    m_text = new QPlainTextEdit(m_pages);
    m_text->setObjectName(QStringLiteral("txtPreview"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_message = new QLabel(m_pages);
    m_message->setObjectName(QStringLiteral("lblPreview"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    auto* blank = new QWidget(m_pages);
    // The order matters: the blank page must be index 0, because clear() returns to it by number.
    m_pages->addWidget(blank);
    m_pages->addWidget(m_image);
    m_pages->addWidget(m_text);
    m_pages->addWidget(m_message);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    m_workingDelay = new QTimer(this);
    m_workingDelay->setSingleShot(true);
    m_workingDelay->setInterval(kWorkingDelayMs);
    // This fires only when no result has come within the delay; showResult and clear both stop the
    // timer.
    connect(m_workingDelay, &QTimer::timeout, this, [this] { showMessage(PreviewTexts::working(), Showing::Working); });
    connect(m_preview, &DocumentPreview::finished, this, &DocumentPreviewPane::showResult);
}

void DocumentPreviewPane::clear()
{
    // Besides cancelling, setting m_id to 0 below makes showResult ignore any result still
    // delivered for the old row.
    m_preview->cancel();
    m_workingDelay->stop();
    m_id = 0;
    m_source = DocumentPreview::Source();
    m_showing = Showing::Nothing;
    m_fromCache = false;
    m_image->setImage(QImage());
    m_text->clear();
    m_message->clear();
    m_pages->setCurrentIndex(0);
}

void DocumentPreviewPane::showDocument(qint64 id)
{
    // Zero or negative ids empty the pane and emit nothing.
    if (id <= 0) {
        clear();
        return;
    }
    Db& db = Session::instance().db();
    DocumentRow row;
    QString error;
    // A row that cannot be loaded still becomes the pane's document, shows the cannot-preview line
    // and emits previewShown, as a real result would.
    if (!DocumentRow::load(db, id, &row, &error)) {
        clear();
        m_id = id;
        showMessage(PreviewTexts::cannotPreview(), Showing::Message);
        Q_EMIT previewShown(id);
        return;
    }
    // A version is matched by id, update time and size. Selecting the same version again does
    // nothing while its preview is being made or any page is up. After clear(), m_showing is
    // Nothing and nothing is busy, so the same row is loaded again.
    const bool sameVersion = id == m_id && row.updateTime == m_source.updateTime && row.fileSize == m_source.fileSize;
    if (sameVersion && (m_preview->isBusy() || m_showing != Showing::Nothing))
        return;
    clear();
    m_id = id;
    m_source = DocumentPreview::Source{row.id, row.fileName, row.fileExtName, row.updateTime, row.fileSize};
    // The timer is started before the preview; showResult stops it whenever the result arrives.
    m_workingDelay->start();
    m_preview->start(db.url(), m_source);
}

void DocumentPreviewPane::showResult(qint64 id, const PreviewResult& result)
{
    // This drops results for a row no longer selected, and any result after clear(), where m_id is
    // 0.
    if (id != m_id)
        return;
    m_workingDelay->stop();
    m_fromCache = result.fromCache;
    switch (result.kind) {
    case PreviewResult::Kind::Image:
        m_image->setImage(result.image);
        m_pages->setCurrentWidget(m_image);
        m_showing = Showing::Image;
        break;
    case PreviewResult::Kind::Text:
        m_text->setPlainText(result.text);
        m_pages->setCurrentWidget(m_text);
        m_showing = Showing::Text;
        break;
    // A refusal is stored as Showing::Message, so message() returns its reason.
    case PreviewResult::Kind::Refused:
        showMessage(result.message, Showing::Message);
        break;
    }
    Q_EMIT previewShown(id);
}

void DocumentPreviewPane::showMessage(const QString& text, Showing showing)
{
    m_message->setText(text);
    m_pages->setCurrentWidget(m_message);
    m_showing = showing;
}

QImage DocumentPreviewPane::image() const
{
    return m_showing == Showing::Image ? m_image->image() : QImage();
}

QString DocumentPreviewPane::text() const
{
    return m_showing == Showing::Text ? m_text->toPlainText() : QString();
}

QString DocumentPreviewPane::message() const
{
    return m_showing == Showing::Message || m_showing == Showing::Working ? m_message->text() : QString();
}
