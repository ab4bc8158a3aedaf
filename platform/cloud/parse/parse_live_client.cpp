/*
 * Keeps one WebSocket to the server's LiveQuery endpoint and routes its messages to subscriptions
 * held in a hash keyed by request id. subscribe() opens the socket on demand. Once the server
 * answers "connected", every held subscription is sent with the current session token, and each
 * later event for a request id calls that subscription's handler. A close clears the ready flag
 * and, while subscriptions remain, reopens after a delay that doubles from kFirstRetryMs up to
 * kLongestRetryMs and resets at the next "connected".
 */
#include "platform/cloud/parse/parse_live_client.h"

#include "platform/cloud/parse/parse_cloud_backend.h"

#include <QJsonDocument>
#include <QWebSocket>

namespace gridhawk::cloud::parse {

ParseLiveClient::ParseLiveClient(ParseCloudBackend& backend) : QObject(&backend), m_backend(backend)
{
    // Single-shot, so each close schedules at most one reopen.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &ParseLiveClient::open);
}

ParseLiveClient::~ParseLiveClient()
{
    if (m_socket) {
        // Disconnected first, so the abort's disconnected signal cannot reach handleClosed while
        // this object is being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

int ParseLiveClient::subscribe(const QString& className, const QJsonObject& where, QObject* owner, std::function<void()> changed)
{
    // Ids come from a counter that only grows, so an id is never reused and a late unsubscribe
    // cannot remove a later subscription.
    const int id = m_nextRequestId++;
    m_subscriptions.insert(id, Subscription{className, where, owner, std::move(changed), {}});
    if (owner)
        connect(owner, &QObject::destroyed, this, [this, id] { unsubscribe(id); });
    // While a socket is still connecting, the coming "connected" sends every held subscription,
    // this one included; while a retry is pending, the timer's open() does the same.
    if (m_ready)
        sendSubscribe(id);
    else if (!m_socket && !m_retry.isActive())
        open();
    return id;
}

void ParseLiveClient::unsubscribe(int requestId)
{
    // Unknown or already removed ids do nothing, so an explicit unsubscribe followed by the
    // owner's destruction is harmless.
    if (!m_subscriptions.remove(requestId))
        return;
    // When not ready nothing is sent: the next "connected" subscribes only what is still in the
    // hash.
    if (m_ready)
        send({{QStringLiteral("op"), QStringLiteral("unsubscribe")}, {QStringLiteral("requestId"), requestId}});
}

void ParseLiveClient::restart()
{
    if (!m_socket)
        return;
    // The old socket's close must not count as an outage.
    QWebSocket* old = m_socket;
    m_socket = nullptr;
    m_ready = false;
    old->disconnect(this);
    old->abort();
    old->deleteLater();
    // With no subscriptions the socket stays closed until the next subscribe() opens it.
    if (!m_subscriptions.isEmpty())
        open();
}

void ParseLiveClient::open()
{
    if (m_socket)
        return;
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // The server's reply to this "connect" is op "connected", which handleMessage turns into
    // m_ready and a fresh subscribe of everything held.
    connect(m_socket, &QWebSocket::connected, this, [this] {
        QJsonObject hello{{QStringLiteral("op"), QStringLiteral("connect")}, {QStringLiteral("applicationId"), m_backend.options().appId}};
        if (!m_backend.sessionToken().isEmpty())
            hello.insert(QStringLiteral("sessionToken"), m_backend.sessionToken());
        send(hello);
    });
    connect(m_socket, &QWebSocket::textMessageReceived, this, &ParseLiveClient::handleMessage);
    connect(m_socket, &QWebSocket::disconnected, this, &ParseLiveClient::handleClosed);
    QUrl url = m_backend.options().liveQueryUrl;
    if (url.isEmpty()) {
        url = m_backend.options().serverUrl;
        url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    }
    m_socket->open(url);
}

void ParseLiveClient::handleClosed()
{
    if (m_socket) {
        // deleteLater, because this runs inside the socket's own disconnected signal.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    const bool wasReady = m_ready;
    m_ready = false;
    if (wasReady)
        Q_EMIT connectedChanged(false);
    if (m_subscriptions.isEmpty())
        return;
    // Successive delays are 200, 400, 800, 1600, 3200, then 5000 at every later close, until a
    // "connected" resets the delay to 200.
    m_retry.start(m_retryMs);
    m_retryMs = std::min(m_retryMs * 2, kLongestRetryMs);
}

void ParseLiveClient::send(const QJsonObject& message)
{
    // Without a socket the message is dropped; subscribes lost this way are sent again at the next
    // "connected".
    if (m_socket)
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void ParseLiveClient::sendSubscribe(int requestId)
{
    const auto it = m_subscriptions.find(requestId);
    if (it == m_subscriptions.end())
        return;
    QJsonObject message{{QStringLiteral("op"), QStringLiteral("subscribe")},
                        {QStringLiteral("requestId"), requestId},
                        {QStringLiteral("query"), QJsonObject{{QStringLiteral("className"), it->className}, {QStringLiteral("where"), it->where}}}};
    // Recorded so that a later refusal can be matched to the session it was sent with.
    it->sentWithToken = m_backend.sessionToken();
    if (!it->sentWithToken.isEmpty())
        message.insert(QStringLiteral("sessionToken"), it->sentWithToken);
    send(message);
}

void ParseLiveClient::notify(int requestId)
{
    const auto it = m_subscriptions.constFind(requestId);
    if (it == m_subscriptions.constEnd() || !it->owner)
        return;
    // The copy matters because unsubscribe erases the entry, which would destroy the function
    // while it runs.
    const auto changed = it->changed;  // the handler may unsubscribe
    changed();
}

void ParseLiveClient::handleMessage(const QString& text)
{
    // Text that is not a JSON object yields an empty object: op is empty and requestId is -1, so
    // it is ignored.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString op = message.value(QStringLiteral("op")).toString();
    const int requestId = message.value(QStringLiteral("requestId")).toInt(-1);
    if (op == QLatin1String("connected")) {
        m_ready = true;
        m_retryMs = kFirstRetryMs;
        Q_EMIT connectedChanged(true);
        const QList<int> ids = m_subscriptions.keys();
        for (int id : ids)
            sendSubscribe(id);
        return;
    }
    // "subscribed" also notifies, so an owner reads again after each (re)subscription and catches
    // changes made while disconnected.
    if (op == QLatin1String("subscribed") || op == QLatin1String("create") || op == QLatin1String("update")
        || op == QLatin1String("delete") || op == QLatin1String("enter") || op == QLatin1String("leave")) {
        notify(requestId);
        return;
    }
    if (op != QLatin1String("error"))
        return;
    // An error without a request id concerns the connection; with "reconnect" the close goes
    // through handleClosed and its back-off.
    if (requestId < 0) {
        if (message.value(QStringLiteral("reconnect")).toBool() && m_socket)
            m_socket->close();
        return;
    }
    // A missing code reads as 0, which handleRefusal ignores.
    handleRefusal(requestId, message.value(QStringLiteral("code")).toInt());
}

void ParseLiveClient::handleRefusal(int requestId, int code)
{
    const auto it = m_subscriptions.constFind(requestId);
    // Any other refusal is left to the owner's read, which reports why.
    if (code != kInvalidSessionCode || it == m_subscriptions.constEnd() || it->sentWithToken.isEmpty())
        return;
    // Sent before this program's session changed (a new password gives a new token): only that
    // older session has ended.
    if (it->sentWithToken != m_backend.sessionToken()) {
        // The subscription is sent again with the current token; when not ready, the next
        // "connected" sends it instead.
        if (m_ready)
            sendSubscribe(requestId);
        return;
    }
    Q_EMIT sessionEnded();
}

}  // namespace gridhawk::cloud::parse
