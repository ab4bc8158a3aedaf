/*
 * Builds the welcome-mail address from the configured site and posts a new user's e-mail to it.
 * Each outcome is reported by a printed line rather than passed back to the caller.
 */
#include "app/account/welcome_mail.h"

#include "app/globals.h"
#include "platform/core/app_config.h"
#include "platform/core/console.h"
#include "platform/net/network_reply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

using namespace Qt::Literals::StringLiterals;

namespace gridhawk {

// Trailing slashes are cut so that the route joins with a single one: a base of "site//" gives
// "site/wp-json/...". A blank or whitespace-only setting yields an empty QUrl, which
// sendWelcomeEmail reads as not set up.
QUrl welcomeMailUrl()
{
    QString base = appConfig().string(u"site.baseUrl"_s).trimmed();
    if (base.isEmpty())
        return {};
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + u"/wp-json/gridhawk/v1/welcome_email"_s);
}

// The address and the e-mail are taken by value, so the coroutine keeps its own copies across the
// await.
QCoro::Task<> sendWelcomeEmail(QNetworkAccessManager& network, QUrl endpoint, QString email)
{
    if (!endpoint.isValid() || endpoint.isEmpty()) {
        printLine(u"⚠️ Welcome email not sent: site.baseUrl is not set up."_s);
        co_return;
    }
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    const QByteArray body = QJsonDocument(QJsonObject{{u"email"_s, email}}).toJson(QJsonDocument::Compact);
    auto sending = sendRequest(network, request, "POST", body, limits::kWelcomeMail);
    const HttpReply reply = co_await std::move(sending);
    if (!reply.answered()) {
        printLine(u"❌ Error sending welcome email: "_s + reply.errorText);
        co_return;
    }
    // Only status 200 counts as sent. Any other answered status, 201 included, is printed as a
    // failure with its number.
    if (reply.status == 200)
        printLine(u"📧 Welcome email sent successfully."_s);
    else
        printLine(u"⚠️ Welcome email request failed: "_s + QString::number(reply.status));
}

}  // namespace gridhawk
