#pragma once

// Every HTTP request of the program goes through here. A reply is never deleted while Qt is inside
// one of its signals (the transfer timeout aborts a reply from within the reply, and code resumed
// from its finished signal used to delete it there), and every request has a transfer timeout,
// so a peer that takes the connection and never answers ends the wait.

#include "platform/core/export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>

#include <chrono>
#include <variant>

class QHttpMultiPart;
class QNetworkAccessManager;

namespace gridhawk {

// What a finished request gave back. `status` is 0 when no HTTP answer came at all (no connection,
// timed out, aborted); `errorText` is then Qt's text for it, such as "Operation canceled" for a
// transfer timeout.
struct HttpReply {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    QByteArray body;
    bool answered() const { return status != 0; }
};

// A request's body: none, bytes, or a multipart form (which the reply then owns).
using HttpBody = std::variant<std::monostate, QByteArray, QHttpMultiPart*>;

// The longest any request may go without a byte moving, whatever its own limit; by default there
// is none beyond the request's own. Tests shorten it so that a hung peer ends their wait soon.
GRIDHAWK_PLATFORM_EXPORT void setTransferTimeoutCeiling(std::chrono::milliseconds ceiling);
GRIDHAWK_PLATFORM_EXPORT std::chrono::milliseconds transferTimeoutCeiling();

// `request` with its transfer timeout set: `limit`, or the ceiling when that is shorter.
GRIDHAWK_PLATFORM_EXPORT QNetworkRequest withTransferTimeout(QNetworkRequest request, std::chrono::milliseconds limit);

// Awaits the end of `reply` and releases it. Takes the reply over: the caller never deletes it.
// Resumes from the event loop, after Qt has left the reply's finished signal, and deletes the
// reply later, so neither the awaiting code nor anything it resumes can delete it in its own
// signal. Never resumes when the reply is destroyed unfinished (its manager went away), as an
// awaited signal of a destroyed sender.
GRIDHAWK_PLATFORM_EXPORT QCoro::Task<HttpReply> awaitReply(QNetworkReply* reply);

// Sends `verb` to `request`'s address with `body` through `network`, at most `transferTimeout`
// without a byte moving, and awaits the reply as awaitReply does.
GRIDHAWK_PLATFORM_EXPORT QCoro::Task<HttpReply> sendRequest(QNetworkAccessManager& network, QNetworkRequest request,
                                                            QByteArray verb, HttpBody body,
                                                            std::chrono::milliseconds transferTimeout);

}  // namespace gridhawk
