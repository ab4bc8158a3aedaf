#pragma once

// Every HTTP request of the program goes through here. A reply is never deleted while Qt is inside
// one of its signals (the transfer timeout aborts a reply from within the reply, and code resumed
// from its finished signal used to delete it there), and every request is held to its kind's
// limits (request_limits.h): a peer that takes the connection and never answers, one that
// trickles, and one that sends without end all end the wait.

#include "platform/core/export.h"
#include "platform/net/request_limits.h"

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

// What a finished request gave back. `status` is 0 when no whole HTTP answer came (no connection,
// timed out, aborted, cut off within the body); `errorText` is then Qt's text for it, such as
// "Operation canceled" for a transfer timeout, or which limit the answer went past
// (`overLimit`): "the answer took longer than 90 s", "the answer is larger than 8 MiB".
struct HttpReply {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    QByteArray body;
    bool overLimit = false;
    bool answered() const { return status != 0; }
};

// A request's body: none, bytes, or a multipart form (which the reply then owns).
using HttpBody = std::variant<std::monostate, QByteArray, QHttpMultiPart*>;

// The longest any request may go without a byte moving, whatever its own limit; by default there
// is none beyond the request's own. Tests shorten it so that a hung peer ends their wait soon.
GRIDHAWK_PLATFORM_EXPORT void setTransferTimeoutCeiling(std::chrono::milliseconds ceiling);
GRIDHAWK_PLATFORM_EXPORT std::chrono::milliseconds transferTimeoutCeiling();

// The longest any request may take in all, whatever its own deadline; by default there is none
// beyond the request's own. Tests shorten it so that a trickling peer ends their wait soon.
GRIDHAWK_PLATFORM_EXPORT void setDeadlineCeiling(std::chrono::milliseconds ceiling);

// `request` with its transfer timeout set: `limit`, or the ceiling when that is shorter.
GRIDHAWK_PLATFORM_EXPORT QNetworkRequest withTransferTimeout(QNetworkRequest request, std::chrono::milliseconds limit);

// Sends `verb` to `request`'s address with `body` through `network`, held to `limits`: aborted
// when no byte moves for `limits.idle`, at its deadline, and as soon as its answer declares or
// brings more than `limits.bodyCap` bytes. For code that keeps the reply to abort it; await it
// with awaitReply, which tells which limit ended it.
GRIDHAWK_PLATFORM_EXPORT QNetworkReply* startRequest(QNetworkAccessManager& network, QNetworkRequest request,
                                                     const QByteArray& verb, const HttpBody& body,
                                                     const RequestLimits& limits);

// Awaits the end of `reply` and releases it. Takes the reply over: the caller never deletes it.
// Resumes from the event loop, after Qt has left the reply's finished signal, and deletes the
// reply later, so neither the awaiting code nor anything it resumes can delete it in its own
// signal. Never resumes when the reply is destroyed unfinished (its manager went away), as an
// awaited signal of a destroyed sender.
GRIDHAWK_PLATFORM_EXPORT QCoro::Task<HttpReply> awaitReply(QNetworkReply* reply);

// startRequest, awaited as awaitReply does.
GRIDHAWK_PLATFORM_EXPORT QCoro::Task<HttpReply> sendRequest(QNetworkAccessManager& network, QNetworkRequest request,
                                                            QByteArray verb, HttpBody body, RequestLimits limits);

}  // namespace gridhawk
