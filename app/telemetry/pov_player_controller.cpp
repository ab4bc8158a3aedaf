/*
 * Builds the embed address of one player, the HTML page that hosts it and the JavaScript commands
 * sent to it, and turns the page's console lines back into player state. The view loads pageHtml()
 * at pageBaseUrl(), calls attachView(), runs each commandRequested script and passes every console
 * line to handleMessage(). Events go through applyState(), which stores ready, playing and error,
 * emits playerStateChanged, mutes the player the first time it is ready and lets nudge() start a
 * ready player that still sits near the start. Commands throw while no view is attached.
 */
#include "app/telemetry/pov_player_controller.h"

#include "app/globals.h"
#include "app/qml_registration.h"
#include "platform/core/clock.h"
#include "platform/core/console.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtQml/qqml.h>

#include <stdexcept>

namespace gridhawk {

namespace {

// Runs from a static initializer; QML can use the type, but only C++ can make one.
const bool registered = addQmlRegistration([] {
    qmlRegisterUncreatableType<PovPlayerController>("Gridhawk", 1, 0, "PovPlayerController",
                                                    QStringLiteral("made by the point-of-view lookup"));
});

// The player state that counts as playing; any other value, including -1 for a missing or
// non-integer state, counts as not playing.
constexpr int kPlayerPlaying = 1;

QString htmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// JSON text as a JavaScript literal (it is one), for commands built from our own words only.
QString jsString(const QString& text)
{
    // Compact JSON of {"v": text} is {"v":"..."}; dropping the first five characters and the last
    // one leaves the quoted, escaped string. For example, {"v":"playVideo"} becomes "playVideo"
    // with its quotes.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("v"), text}}).toJson(QJsonDocument::Compact))
        .mid(5)
        .chopped(1);
}

}  // namespace

PovPlayerController::PovPlayerController(const QString& videoId, const QString& embedBaseUrl, Path path, QObject* parent)
    : QObject(parent)
    , m_videoId(videoId)
    , m_path(path)
{
    QString base = embedBaseUrl;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QUrl url(base + videoId);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("autoplay"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("mute"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("cc_load_policy"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("cc_lang_pref"), QStringLiteral("en"));
    query.addQueryItem(QStringLiteral("hl"), QStringLiteral("en"));
    query.addQueryItem(QStringLiteral("start"), QStringLiteral("0"));
    query.addQueryItem(QStringLiteral("controls"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("playsinline"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("rel"), QStringLiteral("0"));
    query.addQueryItem(QStringLiteral("enablejsapi"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("origin"), url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString());
    url.setQuery(query);
    m_embedUrl = url;
}

PovPlayerController::~PovPlayerController() = default;

bool PovPlayerController::isValidVideoId(const QString& id)
{
    // Ids go into an address and a page: only the characters video ids are made of.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(id).hasMatch();
}

QUrl PovPlayerController::pageBaseUrl() const
{
    // Our page shares the player's origin, so the player accepts its messages.
    return m_embedUrl.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString()
           + QStringLiteral("/");
}

QString PovPlayerController::pageHtml() const
{
    // The page posts a listening message once the frame loads. It relays only messages from the
    // frame that parse to an object with a text event, each as one console line: the prefix, then
    // JSON with event and info. %1 is the escaped embed address and %2 the prefix.
    return QStringLiteral(R"(<!doctype html>
<html><head><meta charset="utf-8">
<style>html,body{margin:0;height:100%;background:#000;overflow:hidden}iframe{border:0;width:100%;height:100%}</style>
</head><body>
<iframe id="player" allow="autoplay; encrypted-media; fullscreen" allowfullscreen src="%1"></iframe>
<script>
var frame = document.getElementById('player');
function send(message) { frame.contentWindow.postMessage(JSON.stringify(message), '*'); }
frame.addEventListener('load', function () { send({event: 'listening', id: 1, channel: 'widget'}); });
window.addEventListener('message', function (e) {
  if (e.source !== frame.contentWindow) return;
  var data = e.data;
  try { if (typeof data === 'string') data = JSON.parse(data); } catch (x) { return; }
  if (!data || typeof data.event !== 'string') return;
  console.log('%2' + JSON.stringify({event: data.event, info: data.info === undefined ? null : data.info}));
});
window.gridhawkPov = { command: function (name) { send({event: 'command', func: name, args: [], id: 1, channel: 'widget'}); } };
</script></body></html>)")
        .arg(htmlEscaped(m_embedUrl.toString(QUrl::FullyEncoded)), messagePrefix());
}

void PovPlayerController::attachView()
{
    // A count, not a flag, so with two views attached one detaching leaves commands working.
    ++m_views;
}

void PovPlayerController::detachView()
{
    // The count never goes below zero, so an unmatched detach cannot hide a later attach.
    if (m_views > 0)
        --m_views;
}

void PovPlayerController::command(const QString& function)
{
    if (m_views == 0)
        throw std::runtime_error("the player is not shown");
    // The script first checks that the page defined its command object, so a command that arrives
    // before the page script has run does nothing.
    Q_EMIT commandRequested(QStringLiteral("window.gridhawkPov && window.gridhawkPov.command(%1)").arg(jsString(function)));
}

void PovPlayerController::play()
{
    command(QStringLiteral("playVideo"));
}

void PovPlayerController::pause()
{
    command(QStringLiteral("pauseVideo"));
}

void PovPlayerController::mute()
{
    command(QStringLiteral("mute"));
}

void PovPlayerController::handleMessage(const QString& line)
{
    if (!line.startsWith(messagePrefix()))
        return;
    // Text that is not a JSON object gives an empty object and an empty event, so nothing changes.
    const QJsonObject message = QJsonDocument::fromJson(line.mid(messagePrefix().size()).toUtf8()).object();
    const QString event = message.value(QStringLiteral("event")).toString();
    const QJsonValue info = message.value(QStringLiteral("info"));
    if (event == QLatin1String("onReady")) {
        applyState(true, m_playing, m_errorCode);
    } else if (event == QLatin1String("onStateChange")) {
        applyState(m_ready, info.toInt(-1) == kPlayerPlaying, m_errorCode);
    } else if (event == QLatin1String("onError")) {
        applyState(m_ready, m_playing, info.toInt());
    } else if (event == QLatin1String("infoDelivery") && info.isObject()) {
        const QJsonObject details = info.toObject();
        // A missing field keeps its held value, so a delivery that carries only one of the two
        // does not reset the other.
        const double position = details.value(QStringLiteral("currentTime")).toDouble(m_position);
        const double duration = details.value(QStringLiteral("duration")).toDouble(m_duration);
        if (position != m_position || duration != m_duration) {
            m_position = position;
            m_duration = duration;
            Q_EMIT positionChanged();
        }
        if (details.contains(QStringLiteral("playerState")))
            applyState(m_ready, details.value(QStringLiteral("playerState")).toInt(-1) == kPlayerPlaying, m_errorCode);
    }
}

void PovPlayerController::applyState(bool ready, bool playing, int errorCode)
{
    // Unchanged state returns before logging, signalling, muting or nudging, so repeated events
    // cost nothing.
    if (ready == m_ready && playing == m_playing && errorCode == m_errorCode)
        return;
    m_ready = ready;
    m_playing = playing;
    m_errorCode = errorCode;
    if (m_path == Path::Record)
        printLine(QStringLiteral("🎛️ YouTube Controller State → isReady: %1, isPlaying: %2, error: %3, position: %4")
                      .arg(m_ready ? QStringLiteral("true") : QStringLiteral("false"),
                           m_playing ? QStringLiteral("true") : QStringLiteral("false"), QString::number(m_errorCode),
                           QString::number(m_position)));
    Q_EMIT playerStateChanged();
    // The flag is set before the call, so the mute is tried once only; if it throws because no
    // view is attached, the error is dropped and the mute is not tried again.
    if (m_ready && !std::exchange(m_mutedOnce, true)) {
        try {
            mute();
        } catch (const std::exception&) {
        }
    }
    nudge();
}

void PovPlayerController::nudge()
{
    if (!(m_ready && !m_playing && m_position < 1.0))
        return;
    // Lets a timer that fires after the controller was deleted return without touching it.
    QPointer<PovPlayerController> self(this);
    if (m_path == Path::Record) {
        // The record path calls play() after 500 ms whatever the state is by then; the race-mode
        // path waits 1000 ms and skips the call if the player has started meanwhile.
        appClock().singleShot(500, this, [self] {
            if (!self)
                return;
            try {
                self->play();
                printLine(QStringLiteral("▶️ Manually triggered play()"));
            } catch (const std::exception& error) {
                printLine(QStringLiteral("⚠️ Failed to trigger play(): ") + QString::fromUtf8(error.what()));
            }
        });
        return;
    }
    appClock().singleShot(1000, this, [self] {
        if (!self || self->m_playing)
            return;
        try {
            self->play();
            printLine(QStringLiteral("▶️ Manual play() triggered in listener"));
        } catch (const std::exception& error) {
            printLine(QStringLiteral("⚠️ Manual play() failed: ") + QString::fromUtf8(error.what()));
        }
    });
}

}  // namespace gridhawk
