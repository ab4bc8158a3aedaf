#pragma once

// Every picture a user picks for upload (avatars, promo avatar and banner, chat images, listing
// and paint images) goes through here before anything is uploaded: the file is read as a picture
// (a text file named ".jpg" is refused, so is one cut short), scaled while it is decoded to the size
// it is stored at (so a 50 MB camera photo never needs its full size in memory) and encoded for
// storage. A refusal is a PictureError whose text names the file.

#include "platform/core/export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSize>
#include <QString>

#include <stdexcept>

namespace gridhawk::pictures {

// Larger files are refused before they are read.
inline constexpr qint64 kMaxFileBytes = 100 * 1024 * 1024;
// Pictures with more pixels are refused: a format that cannot scale while it decodes needs them
// all in memory at once (64 megapixels: 256 MB).
inline constexpr qint64 kMaxPixels = 64'000'000;
// An animation kept as picked is stored byte for byte; larger ones are refused.
inline constexpr qint64 kMaxAnimationBytes = 10 * 1024 * 1024;
inline constexpr int kJpegQuality = 85;

// How a picked picture is stored.
struct StoreAs {
    // The stored picture fits in this box (never enlarged).
    QSize fit;
    // An animated GIF is kept as picked, all its frames (its content type image/gif).
    bool keepAnimation = false;
    // JPEG, PNG and GIF content that fits in `fit` is kept byte for byte after the check (chat
    // attachments). A larger picture is scaled to fit, a JPEG stored as JPEG and anything else as
    // PNG (an animated GIF as its first frame); other picture formats are stored as PNG.
    bool keepAsPicked = false;
};

inline const StoreAs kAvatar{QSize(512, 512)};
inline const StoreAs kPromoAvatar{QSize(512, 512), true};
inline const StoreAs kPromoBanner{QSize(1280, 1280), true};
inline const StoreAs kCommunityImage{QSize(1920, 1920)};
inline const StoreAs kChatImage{QSize(1024, 1024), false, true};

struct PreparedPicture {
    QByteArray bytes;
    QString contentType;  // "image/jpeg", "image/png" or "image/gif"
    QSize size;           // of the stored picture (its first frame)
    int frames = 1;
};

class GRIDHAWK_APP_EXPORT PictureError : public std::runtime_error {
public:
    explicit PictureError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Reads `file` and prepares it as `how` says; throws PictureError. Safe on any thread.
GRIDHAWK_APP_EXPORT PreparedPicture preparePictureNow(const QString& file, const StoreAs& how);
// The same on a worker thread.
GRIDHAWK_APP_EXPORT QCoro::Task<PreparedPicture> preparePicture(QString file, StoreAs how);

// The bytes of a picked PDF document (a chat attachment); throws PictureError, naming the file,
// when it is not one.
GRIDHAWK_APP_EXPORT QByteArray readPdfNow(const QString& file);

// False when the data of a JPEG (from its start of image to its end of image) or a GIF (to its
// trailer) stops early: their decoders fill a cut picture with grey instead of failing. True for
// every other format.
GRIDHAWK_APP_EXPORT bool isWhole(const QByteArray& data, const QByteArray& format);

}  // namespace gridhawk::pictures
