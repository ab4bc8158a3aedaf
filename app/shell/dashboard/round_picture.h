#pragma once

#include "platform/core/export.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QMovie>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>

#include <memory>

class QNetworkReply;

namespace gridhawk {

// A picture painted inside a circle (or, with `radius` set, a rectangle with rounded corners),
// covering the item like Image.PreserveAspectCrop; outside that shape the item is transparent. Painted with QPainter, so every renderer (the software one has no
// shader effects, and an item's clip is always a rectangle) shows the same circle. An animated
// picture plays frame by frame while `paused` is false; a paused or still one costs nothing.
// The picture is read through the QML engine's network access (files, resources and web
// addresses alike) and decoded off the GUI thread; a still one at most kLargestSide pixels a side.
// A file is read only when it is a regular file, and never past the size limit. Where a picture
// may come from is the caller's rule (pictures::OwnStorage for what other users chose).
class GRIDHAWK_APP_EXPORT RoundPicture : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // Shown in the shape while there is no picture, and under a picture's transparent parts.
    Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY fillChanged)
    // The corners' radius of a rounded rectangle filling the item; below 0, a circle.
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // Whether an address already read may be shown from memory (false: read it again).
    Q_PROPERTY(bool cache READ cache WRITE setCache NOTIFY cacheChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The picture's own size in pixels (0 x 0 while there is none).
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY statusChanged)
    // 1 for a still picture, 0 while there is none.
    Q_PROPERTY(int frameCount READ frameCount NOTIFY statusChanged)
    Q_PROPERTY(int currentFrame READ currentFrame NOTIFY currentFrameChanged)
    // An animated picture is moving: loaded, more than one frame, not paused.
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
public:
    // The values of Image.Status, so QML compares with Image.Ready and the like.
    enum Status { Null, Ready, Loading, Error };
    Q_ENUM(Status)
    static constexpr int kLargestSide = 512;

    explicit RoundPicture(QQuickItem* parent = nullptr);
    ~RoundPicture() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    QColor fill() const { return m_fill; }
    void setFill(const QColor& fill);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool cache() const { return m_cache; }
    void setCache(bool cache);
    bool paused() const { return m_paused; }
    void setPaused(bool paused);
    Status status() const { return m_status; }
    QSize pictureSize() const;
    int frameCount() const;
    int currentFrame() const;
    bool playing() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceChanged();
    void fillChanged();
    void radiusChanged();
    void cacheChanged();
    void pausedChanged();
    void statusChanged();
    void currentFrameChanged();
    void playingChanged();

protected:
    void componentComplete() override;

private:
    void load();
    void clear();
    void decode(QByteArray bytes, QString path);
    void show(const QByteArray& bytes, const QImage& still, bool animated);
    void setStatus(Status status);
    void followMovie();
    void tellPlaying();

    QUrl m_source;
    QColor m_fill{0x42, 0x42, 0x42};
    qreal m_radius = -1;
    bool m_cache = true;
    bool m_paused = false;
    Status m_status = Null;
    // Each load counts up, so a late answer for an earlier source is dropped.
    quint64 m_generation = 0;
    QPointer<QNetworkReply> m_reply;
    QImage m_still;
    // An animated picture: its bytes, read by the movie frame by frame.
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QMovie> m_movie;
    // The movie played the times the picture asks for; it is not started again.
    bool m_finished = false;
    bool m_wasPlaying = false;
};

}  // namespace gridhawk
