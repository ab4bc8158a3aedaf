#include "app/pictures/picked_picture.h"

#include "app/pictures/picture_file.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace gridhawk::pictures {

namespace {

// The raster formats a picker offers; anything else (text formats, vector drawings) is no picture.
bool readableFormat(const QByteArray& format)
{
    return format == "jpeg" || format == "png" || format == "gif" || format == "bmp" || format == "webp";
}

QString contentTypeOf(const QByteArray& format)
{
    if (format == "jpeg")
        return u"image/jpeg"_s;
    if (format == "png")
        return u"image/png"_s;
    if (format == "gif")
        return u"image/gif"_s;
    return {};
}

// Qt refuses to decode a picture above 128 MB; a format that cannot scale while it decodes needs a
// picture of kMaxPixels whole. The limit is one for the process, so it is raised once.
void allowPicturesUpToTheLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const int neededMb = int(kMaxPixels * 4 / (1024 * 1024)) + 16;
        if (QImageReader::allocationLimit() < neededMb)
            QImageReader::setAllocationLimit(neededMb);
    });
}

bool jpegIsWhole(const uchar* p, qsizetype n)
{
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    qsizetype i = 2;
    for (;;) {
        // Bytes before a marker are tolerated, as decoders do.
        while (i < n && p[i] != 0xFF)
            ++i;
        while (i < n && p[i] == 0xFF)
            ++i;
        if (i >= n)
            return false;
        const uchar marker = p[i++];
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (i + 2 > n)
            return false;
        const int length = (p[i] << 8) | p[i + 1];
        if (length < 2 || i + length > n)
            return false;
        i += length;
        if (marker != 0xDA)
            continue;
        // The scan's coded data runs to the next marker: 0xFF followed by neither a stuffed zero,
        // a restart marker nor another 0xFF.
        for (;;) {
            if (i + 1 >= n)
                return false;
            const uchar next = p[i + 1];
            if (p[i] == 0xFF && next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
                break;
            ++i;
        }
    }
}

bool gifIsWhole(const uchar* p, qsizetype n)
{
    if (n < 13)
        return false;
    qsizetype i = 13;
    if (p[10] & 0x80)
        i += qsizetype(3) << ((p[10] & 7) + 1);
    const auto skipSubBlocks = [&] {
        for (;;) {
            if (i >= n)
                return false;
            const int length = p[i++];
            if (length == 0)
                return true;
            i += length;
        }
    };
    bool anyImage = false;
    while (i < n) {
        switch (p[i++]) {
        case 0x3B:  // trailer
            return anyImage;
        case 0x21:  // extension: label, then data blocks
            if (++i > n || !skipSubBlocks())
                return false;
            break;
        case 0x2C: {  // image: descriptor, local colour table, code size, data blocks
            if (i + 9 > n)
                return false;
            const uchar flags = p[i + 8];
            i += 9;
            if (flags & 0x80)
                i += qsizetype(3) << ((flags & 7) + 1);
            if (++i > n || !skipSubBlocks())
                return false;
            anyImage = true;
            break;
        }
        default:
            return false;
        }
    }
    // Some encoders leave out the trailer; a file that ends after a whole block is complete.
    return anyImage && i == n;
}

QByteArray encoded(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return {};
    return bytes;
}

// The whole picked file; a device, a pipe or a folder is refused like a file too large, before a
// byte is read.
template <typename Refuse>
QByteArray readOrRefuse(const QString& file, qint64 maxBytes, const Refuse& refuse)
{
    FileBytes read = readRegularFile(file, maxBytes);
    switch (read.error) {
    case FileBytes::None: return std::move(read.bytes);
    case FileBytes::NotAFile: throw refuse(u"is not a file."_s);
    case FileBytes::CannotOpen: throw refuse(u"cannot be opened: %1."_s.arg(read.errorString));
    case FileBytes::TooLarge: throw refuse(u"is larger than %1 MB."_s.arg(maxBytes / (1024 * 1024)));
    case FileBytes::CannotRead: break;
    }
    throw refuse(u"cannot be read: %1."_s.arg(read.errorString));
}
}  // namespace

bool isWhole(const QByteArray& data, const QByteArray& format)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    if (format == "jpeg")
        return jpegIsWhole(p, data.size());
    if (format == "gif")
        return gifIsWhole(p, data.size());
    return true;
}

PreparedPicture preparePictureNow(const QString& file, const StoreAs& how)
{
    allowPicturesUpToTheLimit();
    const QString name = QFileInfo(file).fileName();
    const auto refuse = [&name](const QString& why) { return PictureError(u"\"%1\" %2"_s.arg(name, why)); };

    const QByteArray data = readOrRefuse(file, kMaxFileBytes, refuse);

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (!readableFormat(format))
        throw refuse(u"is not a picture (JPEG, PNG, GIF, BMP or WebP)."_s);
    if (!isWhole(data, format))
        throw refuse(u"is not a whole picture: the file is cut short or damaged."_s);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels)
        throw refuse(u"has more than %1 megapixels."_s.arg(kMaxPixels / 1'000'000));
    if (size.isValid() && (size.width() > how.fit.width() || size.height() > how.fit.height()))
        reader.setScaledSize(size.scaled(how.fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const int frames = reader.imageCount();
    QImage image = reader.read();
    if (image.isNull())
        throw refuse(u"cannot be read as a picture: %1."_s.arg(reader.errorString()));

    PreparedPicture out;
    out.size = image.size();
    const bool animated = format == "gif" && frames > 1;
    if (animated && how.keepAnimation) {
        if (data.size() > kMaxAnimationBytes)
            throw refuse(u"is an animation larger than %1 MB."_s.arg(kMaxAnimationBytes / (1024 * 1024)));
        out.bytes = data;
        out.contentType = contentTypeOf(format);
        out.size = size;
        out.frames = frames;
        return out;
    }
    if (how.keepAsPicked) {
        const bool fits = size.isValid() && size.width() <= how.fit.width() && size.height() <= how.fit.height();
        if (fits && !contentTypeOf(format).isEmpty()) {
            out.bytes = data;
            out.contentType = contentTypeOf(format);
            out.size = size;
            out.frames = qMax(1, frames);
        } else if (format == "jpeg") {
            out.bytes = encoded(image, "JPEG", kJpegQuality);
            out.contentType = u"image/jpeg"_s;
        } else {
            out.bytes = encoded(image, "PNG", -1);
            out.contentType = u"image/png"_s;
        }
    } else {
        // JPEG has no transparency: transparent parts become white rather than black.
        if (image.hasAlphaChannel()) {
            QImage flat(image.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            QPainter painter(&flat);
            painter.drawImage(0, 0, image);
            painter.end();
            image = flat;
        }
        out.bytes = encoded(image, "JPEG", kJpegQuality);
        out.contentType = u"image/jpeg"_s;
    }
    if (out.bytes.isEmpty())
        throw refuse(u"cannot be encoded for upload."_s);
    return out;
}

QByteArray readPdfNow(const QString& file)
{
    const QString name = QFileInfo(file).fileName();
    const auto refuse = [&name](const QString& why) { return PictureError(u"\"%1\" %2"_s.arg(name, why)); };
    const QByteArray data = readOrRefuse(file, kMaxFileBytes, refuse);
    if (!data.startsWith("%PDF-"))
        throw PictureError(u"\"%1\" is not a PDF document."_s.arg(name));
    return data;
}

QCoro::Task<PreparedPicture> preparePicture(QString file, StoreAs how)
{
    // The worker hands back either the picture or the refusal: an exception must not cross threads
    // through the future.
    struct Outcome {
        PreparedPicture picture;
        QString refusal;
    };
    QFuture<Outcome> job = QtConcurrent::run([file, how] {
        Outcome outcome;
        try {
            outcome.picture = preparePictureNow(file, how);
        } catch (const PictureError& error) {
            outcome.refusal = error.text();
        }
        return outcome;
    });
    Outcome outcome = co_await std::move(job);
    if (!outcome.refusal.isEmpty())
        throw PictureError(outcome.refusal);
    co_return std::move(outcome.picture);
}

}  // namespace gridhawk::pictures
