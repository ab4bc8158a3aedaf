#pragma once

// The embedded back end's password-reset page: what a hosted back end's reset link opens, served
// by the program itself on the loopback interface only. The reset mail's link leads to
// http://127.0.0.1:<port>/reset-password?code=<code>; the page asks for the new password twice
// and sets it with the code (one use, one hour, the same checks as sign-up). The port is the one
// of the last run when it is free, so a mail written before a restart still leads here.

#include "platform/core/export.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QHttpServerResponse;

namespace gridhawk::cloud::local {

class LocalCloudAuth;

class GRIDHAWK_PLATFORM_EXPORT LocalResetPage : public QObject {
    Q_OBJECT
public:
    // `portFile` keeps the port between runs.
    LocalResetPage(LocalCloudAuth& auth, QString portFile, QObject* parent = nullptr);
    ~LocalResetPage() override;

    // Listens on 127.0.0.1 (once; later calls do nothing). Throws CloudError when no port can be had.
    void start();
    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    QUrl address() const;
    // The page that sets a new password with `code`.
    QUrl linkFor(const QString& code) const;

private:
    bool fromThisPage(const QHttpServerRequest& request) const;
    QHttpServerResponse showForm(const QHttpServerRequest& request) const;
    void submit(const QHttpServerRequest& request, QHttpServerResponder&& responder);

    LocalCloudAuth& m_auth;
    QString m_portFile;
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
};

}  // namespace gridhawk::cloud::local
