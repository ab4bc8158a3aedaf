#pragma once

// A browser's part in the local back end's password reset: finds the link in the newest reset
// mail of the outbox, opens it and sends the page's form the way a browser encodes it.
//
//   testing::ResetPageClient browser;
//   const QUrl link = testing::ResetPageClient::linkInNewestMail(backend.outboxDir());
//   testing::PageReply form = browser.get(link);
//   testing::PageReply done = browser.submit(link, "new-pass-1", "new-pass-1");

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

namespace gridhawk::testing {

struct PageReply {
    int status = 0;  // 0: no answer
    QString body;
    QByteArray contentSecurityPolicy;
};

class ResetPageClient {
public:
    // The reset link of the newest mail in `outboxDir` (mail names start with their time).
    static QUrl linkInNewestMail(const QString& outboxDir)
    {
        const QDir outbox(outboxDir);
        const QStringList mails = outbox.entryList(QDir::Files, QDir::Name);
        if (mails.isEmpty())
            return {};
        QFile file(outbox.filePath(mails.last()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        static const QRegularExpression link(QStringLiteral("(http://127\\.0\\.0\\.1:\\d+/reset-password\\?code=\\w+)"));
        return QUrl(link.match(QString::fromUtf8(file.readAll())).captured(1));
    }
    static QString codeOf(const QUrl& link) { return QUrlQuery(link).queryItemValue(QStringLiteral("code")); }

    // `host`: a Host header other than the link's own.
    PageReply get(const QUrl& url, const QByteArray& host = {})
    {
        QNetworkRequest request(url);
        if (!host.isEmpty())
            request.setRawHeader("Host", host);
        return wait(m_network.get(request));
    }

    // Posts the form of the page `link` opened: its code and the two password fields.
    PageReply submit(const QUrl& link, const QString& password, const QString& repeat, const QString& code = {},
                     const QByteArray& host = {})
    {
        const QString sentCode = code.isNull() ? codeOf(link) : code;
        QByteArray body = "code=" + encoded(sentCode) + "&password=" + encoded(password) + "&repeat=" + encoded(repeat);
        QUrl target = link;
        target.setQuery(QString());
        QNetworkRequest request(target);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        if (!host.isEmpty())
            request.setRawHeader("Host", host);
        return wait(m_network.post(request, body));
    }

    QNetworkAccessManager& network() { return m_network; }

private:
    // As a browser encodes a form field: blanks as "+", everything else outside the unreserved
    // characters percent-encoded ("+" itself too).
    static QByteArray encoded(const QString& value)
    {
        return QUrl::toPercentEncoding(value).replace("%20", "+");
    }
    static PageReply wait(QNetworkReply* reply)
    {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // a deadline, not a wait: finished ends it
        if (!reply->isFinished())
            loop.exec();
        PageReply page;
        page.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        page.body = QString::fromUtf8(reply->readAll());
        page.contentSecurityPolicy = reply->rawHeader("Content-Security-Policy");
        reply->deleteLater();
        return page;
    }

    QNetworkAccessManager m_network;
};

}  // namespace gridhawk::testing
