#pragma once

// The LiveQuery connection of the hosted back end: one WebSocket that carries every
// subscription. It reconnects with back-off after the server goes away and subscribes again;
// each subscription's owner is then told to read its result again, so nothing that changed
// during the outage is missed. A subscription refused because its session has ended on the
// server (signed out elsewhere, expired, the account gone) ends the sign-in here too.

#include "platform/core/export.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWebSocket;

namespace gridhawk::cloud::parse {

class ParseCloudBackend;

class GRIDHAWK_PLATFORM_EXPORT ParseLiveClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstRetryMs = 200;
    static constexpr int kLongestRetryMs = 5000;

    explicit ParseLiveClient(ParseCloudBackend& backend);
    ~ParseLiveClient() override;

    // Calls `changed` once the subscription is in place (again after each reconnection) and at
    // each change of a matching object, until unsubscribe() or until `owner` is destroyed.
    int subscribe(const QString& className, const QJsonObject& where, QObject* owner, std::function<void()> changed);
    void unsubscribe(int requestId);
    // The signed-in user changed: subscriptions carry the session, so they start again.
    void restart();
    bool isConnected() const { return m_ready; }

Q_SIGNALS:
    void connectedChanged(bool connected);
    // The server refused a subscription: the session it was made with has ended.
    void sessionEnded();

private:
    struct Subscription {
        QString className;
        QJsonObject where;
        QPointer<QObject> owner;
        std::function<void()> changed;
        QString sentWithToken;  // the session the subscription was last sent with
    };
    void open();
    void send(const QJsonObject& message);
    void sendSubscribe(int requestId);
    void handleMessage(const QString& text);
    void handleRefusal(int requestId, int code);
    void handleClosed();
    void notify(int requestId);

    ParseCloudBackend& m_backend;
    QWebSocket* m_socket = nullptr;
    QTimer m_retry;
    int m_retryMs = kFirstRetryMs;
    bool m_ready = false;
    int m_nextRequestId = 1;
    QHash<int, Subscription> m_subscriptions;
};

}  // namespace gridhawk::cloud::parse
