#include "platform/net/network_reply.h"

#include "platform/core/next_signal.h"

#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace gridhawk {

namespace {
using std::chrono::milliseconds;

milliseconds g_ceiling{0};
milliseconds g_deadlineCeiling{0};

// The reply's property that tells awaitReply which limit ended it.
constexpr char kStoppedBy[] = "gridhawk.stoppedBy";
// The name of the reply's child that holds it to its limits and keeps its body.
const QString kWatchName = QStringLiteral("gridhawk.limitWatch");

QString durationText(milliseconds duration)
{
    if (duration.count() % 1000 == 0)
        return QStringLiteral("%1 s").arg(duration.count() / 1000);
    return QStringLiteral("%1 s").arg(double(duration.count()) / 1000.0);
}

QString sizeText(qint64 bytes)
{
    if (bytes % limits::MiB == 0)
        return QStringLiteral("%1 MiB").arg(bytes / limits::MiB);
    if (bytes % limits::KiB == 0)
        return QStringLiteral("%1 KiB").arg(bytes / limits::KiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Holds one reply to its limits beyond the idle one (which is Qt's transfer timeout): the deadline,
// moved on once the upload's size is known, and the body cap, against the declared length and the
// body taken as it comes (a reply left unread buffers all it gets). Lives and dies with the reply.
// What Qt's network thread may hold of a reply's body before this thread has taken it.
constexpr qint64 kReadAhead = limits::MiB;

class LimitWatch : public QObject {
public:
    LimitWatch(QNetworkReply* reply, const RequestLimits& limits) : QObject(reply), m_reply(reply), m_limits(limits)
    {
        setObjectName(kWatchName);
        // Qt reads the network on a thread of its own: unbounded, it would take in all a fast peer
        // sends while this thread is busy, before the cap is ever checked.
        reply->setReadBufferSize(kReadAhead);
        m_since.start();
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { stop(QStringLiteral("the answer took longer than ") + durationText(m_deadline)); });
        // Connected before anyone awaits the reply: what is left is taken before the wait resumes.
        connect(reply, &QNetworkReply::finished, this, [this] {
            m_timer.stop();
            take();
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            bool known = false;
            const qint64 declared = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if (known)
                checkSize(declared);
        });
        connect(reply, &QNetworkReply::readyRead, this, &LimitWatch::take);
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64, qint64 total) {
            if (m_uploadCounted || total <= 0)
                return;
            m_uploadCounted = true;
            // Whole seconds: a request's small body leaves its deadline, and the text that names it, as
            // they are.
            arm(m_limits.deadline + std::chrono::seconds(total / limits::kSlowestUploadBytesPerSecond));
        });
        arm(m_limits.deadline);
    }

    // The body as it came, whole when the reply finished without a limit stopping it.
    QByteArray takeBody() { return std::exchange(m_body, {}); }

private:
    // Takes what came of the body, one byte past the cap at most, which stops the request.
    void take()
    {
        if (m_reply->property(kStoppedBy).isValid() || !m_reply->isReadable())
            return;
        m_body += m_reply->read(m_limits.bodyCap + 1 - m_body.size());
        checkSize(m_body.size());
    }
    void arm(milliseconds deadline)
    {
        if (g_deadlineCeiling.count() > 0)
            deadline = std::min(deadline, g_deadlineCeiling);
        m_deadline = deadline;
        m_timer.start(std::max<qint64>(0, deadline.count() - m_since.elapsed()));
    }
    void checkSize(qint64 bytes)
    {
        if (bytes > m_limits.bodyCap)
            stop(QStringLiteral("the answer is larger than ") + sizeText(m_limits.bodyCap));
    }
    void stop(const QString& why)
    {
        if (m_reply->property(kStoppedBy).isValid())
            return;
        m_timer.stop();
        m_body.clear();
        m_reply->setProperty(kStoppedBy, why);
        if (!m_reply->isFinished())
            m_reply->abort();
    }

    QNetworkReply* m_reply;
    RequestLimits m_limits;
    QElapsedTimer m_since;
    QTimer m_timer;
    milliseconds m_deadline{0};
    bool m_uploadCounted = false;
    QByteArray m_body;
};

// Errors of the connection itself (1-99) and of a proxy (101-199): no whole HTTP answer came, even
// when a status line did before the transfer was cut.
bool noWholeAnswer(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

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

void setDeadlineCeiling(std::chrono::milliseconds ceiling)
{
    g_deadlineCeiling = ceiling;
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
    answer.error = reply->error();
    answer.errorText = reply->errorString();
    const QVariant stoppedBy = reply->property(kStoppedBy);
    if (stoppedBy.isValid()) {
        answer.overLimit = true;
        answer.error = QNetworkReply::OperationCanceledError;
        answer.errorText = stoppedBy.toString();
    } else if (!noWholeAnswer(answer.error)) {
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (auto* watch = reply->findChild<QObject*>(kWatchName, Qt::FindDirectChildrenOnly))
            answer.body = static_cast<LimitWatch*>(watch)->takeBody();
        else if (reply->isReadable())
            answer.body = reply->readAll();
    }
    reply->deleteLater();
    co_return answer;
}

QNetworkReply* startRequest(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray& verb,
                            const HttpBody& body, const RequestLimits& limits)
{
    QNetworkReply* reply = send(network, withTransferTimeout(std::move(request), limits.idle), verb, body);
    new LimitWatch(reply, limits);
    return reply;
}

QCoro::Task<HttpReply> sendRequest(QNetworkAccessManager& network, QNetworkRequest request, QByteArray verb,
                                   HttpBody body, RequestLimits limits)
{
    QNetworkReply* reply = startRequest(network, std::move(request), verb, body, limits);
    auto answer = awaitReply(reply);
    co_return co_await std::move(answer);
}

}  // namespace gridhawk
