#include "platform/net/network_reply.h"

#include "platform/core/next_signal.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QPointer>

#include <algorithm>

namespace gridhawk {

namespace {
std::chrono::milliseconds g_ceiling{0};

QNetworkReply* send(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb,
                    const HttpBody& body)
{
    if (auto* parts = std::get_if<QHttpMultiPart*>(&body)) {
        QNetworkReply* reply = verb == "POST" ? network.post(request, *parts)
                                              : network.sendCustomRequest(request, verb, *parts);
        (*parts)->setParent(reply);
        return reply;
    }
    const QByteArray bytes = std::holds_alternative<QByteArray>(body) ? std::get<QByteArray>(body) : QByteArray();
    if (verb == "GET")
        return network.get(request);
    if (verb == "POST")
        return network.post(request, bytes);
    if (verb == "PUT")
        return network.put(request, bytes);
    return network.sendCustomRequest(request, verb, bytes);
}
}  // namespace

void setTransferTimeoutCeiling(std::chrono::milliseconds ceiling)
{
    g_ceiling = ceiling;
}

std::chrono::milliseconds transferTimeoutCeiling()
{
    return g_ceiling;
}

QNetworkRequest withTransferTimeout(QNetworkRequest request, std::chrono::milliseconds limit)
{
    if (g_ceiling.count() > 0)
        limit = std::min(limit, g_ceiling);
    request.setTransferTimeout(int(limit.count()));
    return request;
}

QCoro::Task<HttpReply> awaitReply(QNetworkReply* raw)
{
    const QPointer<QNetworkReply> reply(raw);
    if (!reply->isFinished()) {
        // nextSignal resumes through a queued call: by then Qt has left the signal (and the abort
        // that may have sent it).
        auto finished = nextSignal(raw, &QNetworkReply::finished);
        co_await std::move(finished);
    }
    HttpReply answer;
    if (!reply) {
        answer.error = QNetworkReply::OperationCanceledError;
        answer.errorText = QStringLiteral("the request was dropped");
        co_return answer;
    }
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    answer.errorText = reply->errorString();
    if (reply->isReadable())
        answer.body = reply->readAll();
    reply->deleteLater();
    co_return answer;
}

QCoro::Task<HttpReply> sendRequest(QNetworkAccessManager& network, QNetworkRequest request, QByteArray verb,
                                   HttpBody body, std::chrono::milliseconds transferTimeout)
{
    QNetworkReply* reply = send(network, withTransferTimeout(std::move(request), transferTimeout), verb, body);
    auto answer = awaitReply(reply);
    co_return co_await std::move(answer);
}

}  // namespace gridhawk
