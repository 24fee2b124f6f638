#pragma once

#include <QImage>
#include <QMetaType>
#include <QString>

// What the detail panel shows for a document: a picture of its first page (or of the image itself), the start of
// a plain text, or one line saying why there is no preview.
struct PreviewResult
{
    enum class Kind { Image, Text, Refused };

    Kind kind = Kind::Refused;
    QImage image;
    QString text;
    QString message; // Refused: the one Chinese line the panel shows
    bool fromCache = false;

    static PreviewResult refused(const QString& message)
    {
        PreviewResult r;
        r.message = message;
        return r;
    }
    static PreviewResult ofImage(const QImage& image)
    {
        PreviewResult r;
        r.kind = Kind::Image;
        r.image = image;
        return r;
    }
    static PreviewResult ofText(const QString& text)
    {
        PreviewResult r;
        r.kind = Kind::Text;
        r.text = text;
        return r;
    }
    bool ok() const { return kind != Kind::Refused; }
};

Q_DECLARE_METATYPE(PreviewResult)
