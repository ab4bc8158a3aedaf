/*
 * Implements the RoundPicture item. On each load it drops the old picture and looks in a shared
 * memory cache keyed by the resolved address. On a miss it reads a local or resource file, or
 * fetches the address through the QML engine's network manager. Decoding runs on a worker thread,
 * and its result, like any network answer, is dropped unless m_generation still matches the load
 * that started it. show() installs a still image or a QMovie over a private buffer, followMovie()
 * keeps the movie in step with paused, and paint() crops the current frame into the circle or
 * rounded rectangle.
 */
#include "app/shell/dashboard/round_picture.h"

#include "app/pictures/picture_file.h"
#include "app/qml_registration.h"
#include "platform/core/async.h"
#include "platform/net/network_reply.h"

#include <QCache>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlFile>
#include <QQuickWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>

namespace gridhawk {

namespace {
// A namespace-scope constant, so the registration callback is handed to addQmlRegistration during
// static initialization.
const bool registered = addQmlRegistration([] { qmlRegisterType<RoundPicture>("Gridhawk", 1, 0, "RoundPicture"); });

// A picture larger than this is not a picture of a face: refused rather than held.
constexpr qint64 kLargestFile = limits::kPicture.bodyCap;

struct Decoded {
    bool ok = false;
    bool animated = false;
    QImage still;
    // Kept only for an animated picture, which the movie reads again frame by frame.
    QByteArray bytes;
};

// Pictures already read, by address, so the same face in many rows is read and decoded once.
// Costs in KiB.
QCache<QString, Decoded>& memory()
{
    // Total cost 32768 KiB; past it QCache evicts the least recently used entries. Being a
    // function-local static, it is created on first use and shared by every item.
    static QCache<QString, Decoded> cache(32 * 1024);
    return cache;
}

Decoded decodePicture(QByteArray bytes, const QString& path)
{
    // A non-empty path means the file is read here, on the worker thread, replacing any bytes
    // passed in; a read error gives the failed result.
    if (!path.isEmpty()) {
        pictures::FileBytes file = pictures::readRegularFile(path, kLargestFile);
        if (file.error != pictures::FileBytes::None)
            return {};
        bytes = std::move(file.bytes);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The content decides the format: pictures are stored under names that need not match it.
    QImageReader reader(&buffer);
    // A picture with more than one frame keeps its raw bytes and no still. A single-frame picture
    // in an animated format falls through and is decoded as a still.
    if (reader.supportsAnimation() && reader.imageCount() > 1 && reader.canRead())
        return {true, true, {}, bytes};
    const QSize size = reader.size();
    // Oversized stills are shrunk while decoding, keeping their aspect: 2048 x 1024 is read as 512
    // x 256. An unknown size leaves the picture at full size.
    if (size.isValid() && std::max(size.width(), size.height()) > RoundPicture::kLargestSide)
        reader.setScaledSize(size.scaled(RoundPicture::kLargestSide, RoundPicture::kLargestSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return {true, false, image.convertToFormat(QImage::Format_ARGB32_Premultiplied), {}};
}

qsizetype costOf(const Decoded& decoded)
{
    // Cost in KiB, plus one so no entry costs 0: a 512 x 512 ARGB still of 1048576 bytes costs
    // 1025.
    return (decoded.animated ? decoded.bytes.size() : decoded.still.sizeInBytes()) / 1024 + 1;
}
// Hands the body of `reply` to `done` (nothing when it failed) while `owner` lives.
QCoro::Task<> whenReceived(QNetworkReply* reply, QPointer<QObject> owner,
                           std::function<void(std::optional<QByteArray>)> done)
{
    auto receiving = awaitReply(reply);
    const HttpReply answer = co_await std::move(receiving);
    // Keeps done, which captures the item, from running once the item has been destroyed while the
    // reply was pending.
    if (!owner)
        co_return;
    if (answer.error != QNetworkReply::NoError)
        done(std::nullopt);
    else
        done(answer.body);
}
}  // namespace

RoundPicture::RoundPicture(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

RoundPicture::~RoundPicture()
{
    if (m_reply)
        m_reply->abort();
}

void RoundPicture::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    // The first load waits for componentComplete, by which time the other properties set in QML
    // are in place.
    if (isComponentComplete())
        load();
}

void RoundPicture::setFill(const QColor& fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
    Q_EMIT fillChanged();
}

void RoundPicture::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    update();
    Q_EMIT radiusChanged();
}

void RoundPicture::setCache(bool cache)
{
    if (cache == m_cache)
        return;
    m_cache = cache;
    Q_EMIT cacheChanged();
}

void RoundPicture::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    followMovie();
    Q_EMIT pausedChanged();
}

QSize RoundPicture::pictureSize() const
{
    if (m_movie)
        return m_movie->currentImage().size();
    return m_still.size();
}

int RoundPicture::frameCount() const
{
    if (m_movie)
        return m_movie->frameCount();
    return m_still.isNull() ? 0 : 1;
}

int RoundPicture::currentFrame() const
{
    // currentFrameNumber is -1 before the movie has shown a frame, hence the clamp.
    return m_movie ? std::max(0, m_movie->currentFrameNumber()) : 0;
}

bool RoundPicture::playing() const
{
    return m_movie && m_movie->state() == QMovie::Running;
}

void RoundPicture::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void RoundPicture::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void RoundPicture::clear()
{
    // Bumping the generation makes every callback still pending for the old source return without
    // effect.
    ++m_generation;
    if (m_reply)
        m_reply->abort();  // its awaiter releases it
    // The movie goes before the buffer it reads from.
    m_movie.reset();
    m_buffer.reset();
    m_still = QImage();
    m_finished = false;
    followMovie();
}

void RoundPicture::load()
{
    clear();
    update();
    if (m_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    const QQmlContext* context = qmlContext(this);
    // Relative sources resolve against the QML context. The resolved text is the cache key, so one
    // picture named in two ways is shared.
    const QUrl url = context ? context->resolvedUrl(m_source) : m_source;
    if (m_cache) {
        if (const Decoded* known = memory().object(url.toString())) {
            show(known->bytes, known->still, known->animated);
            return;
        }
    }
    setStatus(Loading);
    const quint64 generation = m_generation;
    const auto decodeLater = [this, generation, url](const QByteArray& bytes, const QString& path) {
        // With this as context, the continuation runs on the item's thread and not at all once the
        // item is gone.
        QtConcurrent::run(decodePicture, bytes, path).then(this, [this, generation, url](const Decoded& decoded) {
            if (generation != m_generation)
                return;
            if (!decoded.ok) {
                setStatus(Error);
                return;
            }
            if (m_cache)
                memory().insert(url.toString(), new Decoded(decoded), costOf(decoded));
            show(decoded.bytes, decoded.still, decoded.animated);
        });
    };
    const QString path = QQmlFile::urlToLocalFileOrQrc(url);
    if (!path.isEmpty()) {
        decodeLater({}, path);
        return;
    }
    QQmlEngine* engine = qmlEngine(this);
    QNetworkAccessManager* network = engine ? engine->networkAccessManager() : nullptr;
    if (!network || !url.isValid()) {
        setStatus(Error);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         m_cache ? QNetworkRequest::PreferCache : QNetworkRequest::AlwaysNetwork);
    // A picture server that stops sending, trickles or sends without end leaves the avatar in its
    // error look.
    QNetworkReply* reply = startRequest(*network, request, "GET", {}, limits::kPicture);
    m_reply = reply;
    startDetached(whenReceived(reply, this, [this, generation, decodeLater](std::optional<QByteArray> body) {
        if (generation != m_generation)
            return;
        if (!body) {
            setStatus(Error);
            return;
        }
        decodeLater(*body, {});
    }));
}

void RoundPicture::show(const QByteArray& bytes, const QImage& still, bool animated)
{
    if (animated) {
        // The buffer holds its own copy of the bytes, which the movie reads again for every frame.
        // With CacheNone, decoded frames are not kept.
        m_buffer = std::make_unique<QBuffer>();
        m_buffer->setData(bytes);
        m_buffer->open(QIODevice::ReadOnly);
        m_movie = std::make_unique<QMovie>(m_buffer.get());
        m_movie->setCacheMode(QMovie::CacheNone);
        // Jumping to frame 0 decodes the first frame, so a picture the movie cannot read ends in
        // Error rather than in an empty shape.
        if (!m_movie->isValid() || !m_movie->jumpToFrame(0)) {
            m_movie.reset();
            m_buffer.reset();
            setStatus(Error);
            return;
        }
        connect(m_movie.get(), &QMovie::frameChanged, this, [this] {
            update();
            Q_EMIT currentFrameChanged();
        });
        // Once the movie has played its loops, followMovie does not start it again, even after an
        // unpause.
        connect(m_movie.get(), &QMovie::finished, this, [this] { m_finished = true; });
        connect(m_movie.get(), &QMovie::stateChanged, this, &RoundPicture::tellPlaying);
    } else {
        m_still = still;
    }
    update();
    setStatus(Ready);
    Q_EMIT currentFrameChanged();
    followMovie();
}

// Plays the movie exactly while it is shown and wanted, and tells when that changes.
void RoundPicture::followMovie()
{
    // A movie with exactly one frame is left as it is.
    if (m_movie && m_movie->frameCount() != 1) {
        if (m_paused && m_movie->state() == QMovie::Running)
            m_movie->setPaused(true);
        else if (!m_paused && m_movie->state() == QMovie::Paused)
            m_movie->setPaused(false);
        else if (!m_paused && m_movie->state() == QMovie::NotRunning && !m_finished)
            m_movie->start();
    }
    tellPlaying();
}

void RoundPicture::tellPlaying()
{
    // playingChanged goes out only when the value differs from the last one reported.
    if (playing() != m_wasPlaying) {
        m_wasPlaying = playing();
        Q_EMIT playingChanged();
    }
}

void RoundPicture::paint(QPainter* painter)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainterPath shape;
    // A negative radius draws the largest circle centred in the item; 0 or more draws a rounded
    // rectangle over the whole box.
    if (m_radius < 0) {
        const qreal side = std::min(width(), height());
        shape.addEllipse(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
    } else {
        shape.addRoundedRect(boundingRect(), m_radius, m_radius);
    }
    painter->setRenderHint(QPainter::Antialiasing);
    // The fill is painted first, so it shows alone while there is no picture and under the
    // picture's transparent parts.
    painter->fillPath(shape, m_fill);
    const QImage frame = m_movie ? m_movie->currentImage() : m_still;
    if (frame.isNull())
        return;
    // Covers the item's box, centred, like Image.PreserveAspectCrop; scaled once, smoothly, to
    // the pixels it fills, and laid into the shape as the brush's texture.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Cover scaling: for an item 100 x 50 and a frame 200 x 200, scale is max(0.5, 0.25) = 0.5,
    // shown is 100 x 100 and the offset is (0, -25). At a device pixel ratio of 2 the frame is
    // scaled to 200 x 200 device pixels.
    const qreal scale = std::max(width() / frame.width(), height() / frame.height());
    const QSizeF shown(frame.width() * scale, frame.height() * scale);
    const QImage pixels = frame.scaled(std::max(1, qCeil(shown.width() * dpr)), std::max(1, qCeil(shown.height() * dpr)),
                                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QBrush brush(pixels);
    // The texture is first scaled back by 1/dpr and then shifted by the centring offset, so its
    // device pixels line up with the screen's.
    brush.setTransform(QTransform::fromScale(1 / dpr, 1 / dpr)
                       * QTransform::fromTranslate((width() - shown.width()) / 2, (height() - shown.height()) / 2));
    painter->fillPath(shape, brush);
}

}  // namespace gridhawk
