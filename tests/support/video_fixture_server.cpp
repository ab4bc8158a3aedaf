/*
 * Answers, over HTTP, searches and player-page requests from the video feature under test. The
 * constructor installs both routes on a QHttpServer that the object owns. The setters change how
 * later searches are answered, and each search's parsed query is kept, so a test can inspect it or
 * wait on searchReceived. listen must run before baseUrl and embedBaseUrl mean anything, because
 * both are built on the port it records.
 */
#include "tests/support/video_fixture_server.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace gridhawk::testing {

namespace {

// Compact output keeps each JSON body on a single line.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace

VideoFixtureServer::VideoFixtureServer(QObject* parent) : QObject(parent), m_server(std::make_unique<QHttpServer>())
{
    m_server->route(QStringLiteral("/youtube/v3/search"), QHttpServerRequest::Method::Get,
                    [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                        // Form encoding, as the service reads it: "+" is a blank ("%2B" a plus).
                        const QUrlQuery query(request.url().query(QUrl::FullyEncoded).replace(QLatin1Char('+'), QStringLiteral("%20")));
                        // The query is recorded and signalled before an answer is chosen, so
                        // rejected and delayed searches are counted too.
                        m_searches.append(query);
                        Q_EMIT searchReceived();
                        const QString key = query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
                        int status = 200;
                        QByteArray body;
                        // The key is checked first, so a wrong key gets 403 whatever answer is
                        // set. Forbidden also gives 403 when the key is right.
                        if (key != m_apiKey || m_answer == Answer::Forbidden) {
                            status = 403;
                            body = forbiddenBody(key);
                        } else if (m_answer == Answer::MalformedJson) {
                            // The object is cut off partway, so the client's JSON parse fails
                            // while the status stays 200.
                            body = "{\"items\": [{\"id\": {\"videoId\": ";
                        } else if (m_answer == Answer::EmptyList) {
                            body = json({{QStringLiteral("kind"), QStringLiteral("youtube#searchListResponse")},
                                         {QStringLiteral("items"), QJsonArray()}});
                        } else {
                            const QJsonObject id{{QStringLiteral("kind"), QStringLiteral("youtube#video")},
                                                 {QStringLiteral("videoId"), m_videoId}};
                            // The result's title repeats the decoded "q" value, which lets a test
                            // see which search text produced the item.
                            const QJsonObject snippet{{QStringLiteral("title"),
                                                       query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded)}};
                            body = json({{QStringLiteral("kind"), QStringLiteral("youtube#searchListResponse")},
                                         {QStringLiteral("items"),
                                          QJsonArray{QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("snippet"), snippet}}}}});
                        }
                        // Status and body are captured by value, so the lambda can still run after
                        // this handler has returned.
                        auto send = [status, body](QHttpServerResponder& r) {
                            r.write(body, "application/json; charset=UTF-8", QHttpServerResponder::StatusCode(status));
                        };
                        if (m_delayMs <= 0) {
                            send(responder);
                            return;
                        }
                        // The responder is move-only and must outlive this handler for a delayed
                        // answer. A shared_ptr lets the copyable timer lambda hold it. The timer
                        // is tied to this object, so destroying the server first drops the pending
                        // answer.
                        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
                        QTimer::singleShot(m_delayMs, this, [held, send] { send(*held); });
                    });
    m_server->route(QStringLiteral("/embed/<arg>"), QHttpServerRequest::Method::Get,
                    [this](const QString& videoId, const QHttpServerRequest&, QHttpServerResponder&& responder) {
                        // Embed requests are only counted; clearCounts resets this count together
                        // with the searches.
                        ++m_embeds;
                        responder.write(embedPage(videoId), "text/html; charset=UTF-8");
                    });
}

VideoFixtureServer::~VideoFixtureServer() = default;

quint16 VideoFixtureServer::listen(quint16 port, const QHostAddress& address)
{
    // QHttpServer::listen returns the bound port, or 0 on failure. The result is stored either
    // way, so after a failure baseUrl names port 0.
    m_port = m_server->listen(address, port);
    return m_port;
}

QString VideoFixtureServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString VideoFixtureServer::embedBaseUrl() const
{
    return baseUrl() + QStringLiteral("/embed/");
}

QByteArray VideoFixtureServer::forbiddenBody(const QString& key) const
{
    // With echo on, a request that sent the key "abc" gets "API key not valid: abc. …". With echo
    // off, the message names no key.
    const QString message = m_echoKey ? QStringLiteral("API key not valid: %1. Please pass a valid API key.").arg(key)
                                      : QStringLiteral("The request is missing a valid API key.");
    const QJsonObject error{{QStringLiteral("code"), 403},
                            {QStringLiteral("message"), message},
                            {QStringLiteral("status"), QStringLiteral("PERMISSION_DENIED")}};
    return json({{QStringLiteral("error"), error}});
}

QByteArray VideoFixtureServer::embedPage(const QString& videoId)
{
    // Draws the id large on a striped ground, and answers the player protocol: ready after
    // "listening", playing after "playVideo" (with the time moving on), paused after "pauseVideo".
    QString page = QStringLiteral(R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Fixture player</title>
<style>
html,body{margin:0;height:100%;overflow:hidden;font-family:sans-serif;color:#fff}
body{background:repeating-linear-gradient(135deg,#0d47a1 0 24px,#1565c0 24px 48px)}
#id{position:absolute;top:22%;width:100%;text-align:center;font-size:22px;font-weight:bold}
#state{position:absolute;top:66%;width:100%;text-align:center;font-size:14px}
</style></head><body>
<div id="id">POV %1</div><div id="state">loading</div>
<script>
var playing = false, muted = false, time = 0, ticker = null;
function post(event, info) { window.parent.postMessage(JSON.stringify({event: event, info: info}), '*'); }
function show(text) { document.getElementById('state').textContent = text + (muted ? ' (muted)' : ''); }
function setPlaying(on) {
  playing = on;
  post('onStateChange', on ? 1 : 2);
  show(on ? 'playing' : 'paused');
  if (on && !ticker) ticker = setInterval(function () { time += 0.5; post('infoDelivery', {currentTime: time, duration: 120, playerState: 1}); }, 500);
  if (!on && ticker) { clearInterval(ticker); ticker = null; }
}
window.addEventListener('message', function (e) {
  var data; try { data = JSON.parse(e.data); } catch (x) { return; }
  if (data.event === 'listening') { post('onReady', null); post('onStateChange', -1); show('ready'); }
  if (data.event === 'command' && data.func === 'playVideo') setPlaying(true);
  if (data.event === 'command' && data.func === 'pauseVideo') setPlaying(false);
  if (data.event === 'command' && data.func === 'mute') { muted = true; show(playing ? 'playing' : 'ready'); }
});
</script></body></html>)");
    // The id is HTML-escaped before it replaces the single %1 placeholder, so an id that contains
    // markup shows as text. The CSS percentages are not placeholders.
    return page.arg(videoId.toHtmlEscaped()).toUtf8();
}

}  // namespace gridhawk::testing
