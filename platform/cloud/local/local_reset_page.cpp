#include "platform/cloud/local/local_reset_page.h"

#include "platform/cloud/local/local_cloud_auth.h"
#include "platform/core/async.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpSocket>
#include <QUrlQuery>

namespace gridhawk::cloud::local {

namespace {

using StatusCode = QHttpServerResponse::StatusCode;

// The one path served: both routes, linkFor and the form's action all use it.
const QString kPath = QStringLiteral("/reset-password");

// Codes are made of letters and digits only; anything else is refused before any lookup and is
// never written back into a page.
bool wellFormedCode(const QString& code)
{
    // Anchored at both ends, so any extra character fails; a 15-character code fails, while 16 to
    // 64 letters and digits pass.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{16,64}$"));
    return shape.match(code).hasMatch();
}

// A value of an application/x-www-form-urlencoded body, where "+" stands for a blank.
QString formValue(const QUrlQuery& form, const QString& key)
{
    // FullyDecoded turns percent escapes back into characters, including the "%20" that parseForm
    // puts for each '+'.
    return form.queryItemValue(key, QUrl::FullyDecoded);
}

// QUrlQuery does not read '+' as a blank, so each is rewritten to "%20" first, while a typed plus
// arrives as "%2B" and stays a plus. For example, body "password=a+b%2Bc" gives the password "a
// b+c".
QUrlQuery parseForm(const QByteArray& body)
{
    QByteArray text = body;
    text.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(text));
}

// The title is escaped here, but the body is inserted as given, so callers pass finished HTML. The
// two-string arg fills every %1 (title tag and heading) and the %2 once.
QHttpServerResponse htmlResponse(const QString& title, const QString& body, StatusCode status)
{
    const QString page = QStringLiteral(
                             "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                             "<title>%1 · Gridhawk</title><style>"
                             "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
                             "background:#101418;color:#ECEFF1;font-family:system-ui,sans-serif}"
                             ".card{background:#1E262C;border-radius:12px;padding:32px 36px;width:360px;"
                             "box-shadow:0 8px 24px rgba(0,0,0,.5)}"
                             "h1{font-size:22px;margin:0 0 12px}p{color:#B0BEC5;line-height:1.4}"
                             "label{display:block;margin:14px 0 4px;font-size:14px}"
                             "input[type=password]{box-sizing:border-box;width:100%;padding:10px;border-radius:6px;"
                             "border:1px solid #546E7A;background:#101418;color:#ECEFF1;font-size:16px}"
                             "button{margin-top:20px;width:100%;padding:12px;border:0;border-radius:6px;"
                             "background:#E53935;color:white;font:inherit;font-size:16px;font-weight:bold;cursor:pointer}"
                             ".error{color:#FF8A80}.brand{color:#E53935;font-weight:bold;letter-spacing:1px}"
                             "</style></head><body><main class=\"card\"><div class=\"brand\">GRIDHAWK</div>"
                             "<h1>%1</h1>%2</main></body></html>\n")
                             .arg(title.toHtmlEscaped(), body);
    QHttpServerResponse response(QByteArrayLiteral("text/html; charset=utf-8"), page.toUtf8(), status);
    // Nothing on the page loads from elsewhere, may frame it or learn its address (which holds
    // the code).
    response.setHeader(QByteArrayLiteral("Content-Security-Policy"),
                       QByteArrayLiteral("default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                                         "frame-ancestors 'none'; base-uri 'none'"));
    response.setHeader(QByteArrayLiteral("X-Frame-Options"), QByteArrayLiteral("DENY"));
    response.setHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
    response.setHeader(QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer"));
    // no-store keeps a page whose address and form hold the code out of browser caches.
    response.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    return response;
}

// The code goes back in a hidden field, so the POST needs no query string. With an error the page
// is a 400 showing the message; without one it is a 200. The length hint uses the same
// kMinimumPasswordLength as the message resetAnswer shows for a weak password.
QHttpServerResponse formPage(const QString& code, const QString& email, const QString& error)
{
    QString body = QStringLiteral("<p>Choose a new password for the Gridhawk account <b>%1</b>.</p>").arg(email.toHtmlEscaped());
    if (!error.isEmpty())
        body += QStringLiteral("<p class=\"error\" id=\"error\">%1</p>").arg(error.toHtmlEscaped());
    body += QStringLiteral(
                "<form method=\"post\" action=\"%1\">"
                "<input type=\"hidden\" name=\"code\" value=\"%2\">"
                "<label for=\"password\">New password (at least %3 characters)</label>"
                "<input type=\"password\" id=\"password\" name=\"password\" autocomplete=\"new-password\" required>"
                "<label for=\"repeat\">New password again</label>"
                "<input type=\"password\" id=\"repeat\" name=\"repeat\" autocomplete=\"new-password\" required>"
                "<button type=\"submit\">Set new password</button></form>")
                .arg(kPath, code.toHtmlEscaped())
                .arg(LocalCloudAuth::kMinimumPasswordLength);
    return htmlResponse(QStringLiteral("Reset your password"), body, error.isEmpty() ? StatusCode::Ok : StatusCode::BadRequest);
}

// Shown alike for a malformed code and for one with no account, so the page does not tell which
// happened.
QHttpServerResponse invalidLinkPage()
{
    return htmlResponse(QStringLiteral("This reset link does not work"),
                        QStringLiteral("<p>It is wrong, has been used already, or is more than an hour old. "
                                       "Ask for a new one with “Forgot Password?” on Gridhawk’s sign-in page.</p>"),
                        StatusCode::BadRequest);
}

QHttpServerResponse donePage()
{
    return htmlResponse(QStringLiteral("Password changed"),
                        QStringLiteral("<p id=\"done\">Sign in to Gridhawk with your new password. You can close this page.</p>"),
                        StatusCode::Ok);
}

// A 503 marks a failure on this side rather than a bad request, and the page invites another try
// with the same link.
QHttpServerResponse failurePage(const QString& error)
{
    return htmlResponse(QStringLiteral("The password was not changed"),
                        QStringLiteral("<p class=\"error\">%1</p><p>Try again with the same link.</p>").arg(error.toHtmlEscaped()),
                        StatusCode::ServiceUnavailable);
}

// Parameters are taken by value because the coroutine runs on after submit returns and its locals
// are gone. The CloudError text's leading kind picks the page: weak-password redraws the form with
// the length hint, invalid-action-code gives the invalid-link page, and any other error, a plain
// std::exception included, gives the failure page with its text.
QCoro::Task<QHttpServerResponse> resetAnswer(LocalCloudAuth* auth, QString code, QString password, QString email)
{
    try {
        QCoro::Task<> confirm = auth->confirmPasswordReset(code, password);
        co_await std::move(confirm);
        co_return donePage();
    } catch (const CloudError& error) {
        const QString text = error.text();
        if (text.startsWith(QLatin1String("weak-password")))
            co_return formPage(code, email, QStringLiteral("Choose a password of at least %1 characters.")
                                                .arg(LocalCloudAuth::kMinimumPasswordLength));
        if (text.startsWith(QLatin1String("invalid-action-code")))
            co_return invalidLinkPage();
        co_return failurePage(text);
    } catch (const std::exception& error) {
        co_return failurePage(QString::fromUtf8(error.what()));
    }
}

// Sends the answer when it is ready, unless the browser has gone meanwhile: the responder
// writes to the connection's socket, which the server deletes when the browser disconnects.
QCoro::Task<> answerLater(QCoro::Task<QHttpServerResponse> work, std::shared_ptr<QHttpServerResponder> responder)
{
    // Taken before suspending: the QPointer becomes null if the server deletes the socket during
    // the reset, and the finished answer is then dropped.
    const QPointer<QTcpSocket> socket = responder->socket();
    const QHttpServerResponse response = co_await std::move(work);
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        response.write(std::move(*responder));
}

}  // namespace

LocalResetPage::LocalResetPage(LocalCloudAuth& auth, QString portFile, QObject* parent)
    : QObject(parent), m_auth(auth), m_portFile(std::move(portFile))
{
}

LocalResetPage::~LocalResetPage() = default;

// A nonzero port marks a started page, so a second call returns at once. The server stays in a
// local until it listens, so a throw leaves m_server and m_port unset and start can be called
// again.
void LocalResetPage::start()
{
    if (m_port != 0)
        return;
    auto server = std::make_unique<QHttpServer>();
    server->route(kPath, QHttpServerRequest::Method::Get,
                  [this](const QHttpServerRequest& request) { return showForm(request); });
    server->route(kPath, QHttpServerRequest::Method::Post, [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        submit(request, std::move(responder));
    });

    // A missing port file, or text that is not a number, gives 0 and skips straight to asking for
    // any free port.
    quint16 previous = 0;
    QFile saved(m_portFile);
    if (saved.open(QIODevice::ReadOnly))
        previous = static_cast<quint16>(QString::fromLatin1(saved.readAll()).trimmed().toUInt());
    // listen returns the bound port or 0, so a saved port taken by another program falls through
    // to port 0, where the system picks one.
    quint16 port = previous != 0 ? server->listen(QHostAddress::LocalHost, previous) : 0;
    if (port == 0)
        port = server->listen(QHostAddress::LocalHost, 0);
    if (port == 0)
        throw CloudError(QStringLiteral("unavailable: the password-reset page cannot listen on 127.0.0.1"));
    m_server = std::move(server);
    m_port = port;
    // The file is written only when the port changed. QSaveFile leaves the old number if writing
    // is cut short, and a failed open or commit is not reported, so start still succeeds.
    if (port != previous) {
        QSaveFile file(m_portFile);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray::number(port));
            file.commit();
        }
    }
}

// Always the numeric loopback address, the first of the two Host forms fromThisPage accepts;
// before start the port in it is 0.
QUrl LocalResetPage::address() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

QUrl LocalResetPage::linkFor(const QString& code) const
{
    QUrl link = address().resolved(QUrl(kPath));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("code"), code);
    link.setQuery(query);
    return link;
}

// A page reached under another host name came through a name that points at this machine from
// elsewhere (DNS rebinding): it is refused.
bool LocalResetPage::fromThisPage(const QHttpServerRequest& request) const
{
    QByteArray host;
    for (const auto& [name, value] : request.headers()) {
        if (name.compare("Host", Qt::CaseInsensitive) == 0)
            host = value.trimmed().toLower();
    }
    const QByteArray port = QByteArray::number(m_port);
    return host == "127.0.0.1:" + port || host == "localhost:" + port;
}

// A bad Host gets a bare 400 with no page. The code is only looked up here, not spent, so opening
// the link twice shows the form twice; a lookup error gives the failure page and a code with no
// email gives the invalid-link page.
QHttpServerResponse LocalResetPage::showForm(const QHttpServerRequest& request) const
{
    if (!fromThisPage(request))
        return QHttpServerResponse(StatusCode::BadRequest);
    const QString code = request.query().queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (!wellFormedCode(code))
        return invalidLinkPage();
    std::optional<QString> email;
    try {
        email = m_auth.emailForResetCode(code);
    } catch (const CloudError& error) {
        return failurePage(error.text());
    }
    if (!email)
        return invalidLinkPage();
    return formPage(code, *email, {});
}

// Checks run in order: Host, code shape, email lookup, then whether both passwords match, each
// failure answering at once. Only when all pass is the responder moved into a shared_ptr owned by
// the detached coroutine, so every path moves it exactly once.
void LocalResetPage::submit(const QHttpServerRequest& request, QHttpServerResponder&& responder)
{
    // Captures the responder by reference and returns void, so "return answerNow(...)" writes the
    // answer and leaves submit in one step.
    const auto answerNow = [&responder](const QHttpServerResponse& response) { response.write(std::move(responder)); };
    if (!fromThisPage(request))
        return answerNow(QHttpServerResponse(StatusCode::BadRequest));
    const QUrlQuery form = parseForm(request.body());
    const QString code = formValue(form, QStringLiteral("code"));
    // The password is taken as sent, without trimming; its length is left to confirmPasswordReset,
    // which reports weak-password.
    const QString password = formValue(form, QStringLiteral("password"));
    if (!wellFormedCode(code))
        return answerNow(invalidLinkPage());
    std::optional<QString> email;
    try {
        email = m_auth.emailForResetCode(code);
    } catch (const CloudError& error) {
        return answerNow(failurePage(error.text()));
    }
    // The email found here is carried into resetAnswer so a weak password can redraw the form
    // without a second lookup.
    if (!email)
        return answerNow(invalidLinkPage());
    // Checked before the code is spent: a typing slip keeps the link working.
    if (password != formValue(form, QStringLiteral("repeat")))
        return answerNow(formPage(code, *email, QStringLiteral("The two passwords differ.")));
    // Hashing the new password takes a while on a worker; the answer follows.
    startDetached(answerLater(resetAnswer(&m_auth, code, password, *email), std::make_shared<QHttpServerResponder>(std::move(responder))),
                  QStringLiteral("password-reset page"));
}

}  // namespace gridhawk::cloud::local
