#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace gridhawk {

// One point-of-view video player: the video service's embeddable player, shown in a web view by
// PovPlayer.qml. The view loads a small page of ours that holds the player in a frame and speaks
// the player's message protocol (commands in, state events out); this controller keeps the
// player's state, sends commands through the view and nudges a player that is ready but does not
// start. Player settings: auto-play, muted when first ready, English captions, from 0 s.
class GRIDHAWK_APP_EXPORT PovPlayerController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString videoId READ videoId CONSTANT)
    Q_PROPERTY(QUrl embedUrl READ embedUrl CONSTANT)
    Q_PROPERTY(QUrl pageBaseUrl READ pageBaseUrl CONSTANT)
    Q_PROPERTY(QString pageHtml READ pageHtml CONSTANT)
    Q_PROPERTY(bool isReady READ isReady NOTIFY playerStateChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playerStateChanged)
    Q_PROPERTY(int errorCode READ errorCode NOTIFY playerStateChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY positionChanged)
public:
    // Which path made the controller: they nudge a player that does not start differently.
    enum class Path { Record, RaceMode };

    // `videoId` must be a valid id (isValidVideoId).
    PovPlayerController(const QString& videoId, const QString& embedBaseUrl, Path path, QObject* parent = nullptr);
    ~PovPlayerController() override;

    static bool isValidVideoId(const QString& id);
    // The console lines of our page that carry player events start with this.
    static QString messagePrefix() { return QStringLiteral("gridhawk-pov:"); }

    QString videoId() const { return m_videoId; }
    QUrl embedUrl() const { return m_embedUrl; }
    QUrl pageBaseUrl() const;
    QString pageHtml() const;
    bool isReady() const { return m_ready; }
    bool isPlaying() const { return m_playing; }
    int errorCode() const { return m_errorCode; }
    double position() const { return m_position; }
    double duration() const { return m_duration; }
    Path path() const { return m_path; }

    // The view tells when it is there to carry commands.
    Q_INVOKABLE void attachView();
    Q_INVOKABLE void detachView();
    // A console line of our page (other lines are ignored).
    Q_INVOKABLE void handleMessage(const QString& line);

    // Throw std::runtime_error when no view carries the command.
    void play();
    void pause();
    void mute();

Q_SIGNALS:
    // JavaScript for the view to run in our page.
    void commandRequested(const QString& script);
    void playerStateChanged();
    void positionChanged();

private:
    void command(const QString& function);
    void applyState(bool ready, bool playing, int errorCode);
    void nudge();

    QString m_videoId;
    QUrl m_embedUrl;
    Path m_path;
    int m_views = 0;
    bool m_ready = false;
    bool m_playing = false;
    bool m_mutedOnce = false;
    int m_errorCode = 0;
    double m_position = 0;
    double m_duration = 0;
};

}  // namespace gridhawk
