/*
 * Backs the support page: web links read from the app configuration and opened in the in-app web
 * view, intro and Discord texts built from configured values, and two report forms that write a
 * report document to the cloud. The page owns a bug-report form and a feature-request form as
 * members, forwards their notify signals as its own, and resets a form before asking QML to show
 * its dialog. Each form keeps its fields, a submitting flag and a stored flag; stored blocks
 * further submits until the next reset.
 */
#include "app/account/support_chat_page_state.h"

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/dashboard/dashboard_navigation.h"
#include "app/shell/gridhawk_logger.h"
#include "app/shell/navigator.h"
#include "platform/cloud/cloud.h"
#include "platform/core/app_config.h"
#include "platform/core/async.h"
#include "platform/core/console.h"
#include "platform/launcher/url_launcher.h"
#include "platform/registry/platform_registry.h"

#include <QPointer>
#include <QQmlEngine>

#include <optional>
#include <utility>

namespace gridhawk {

namespace {

const bool registered = addQmlRegistration([] {
    qmlRegisterType<SupportChatPageState>("Gridhawk", 1, 0, "SupportChatPageState");
    // The form can be used from QML but not created there; the page supplies its two instances.
    qmlRegisterUncreatableType<SupportReportForm>("Gridhawk", 1, 0, "SupportReportForm",
                                                  QStringLiteral("belongs to the support page"));
});

// A web page the support page opens: its configuration key, the page title, and how the page
// names it to the user when it is missing.
struct SupportLink {
    QString id;
    QString key;
    QString title;
    QString what;
};

std::optional<SupportLink> supportLink(const QString& id)
{
    // The ids here are the names openLink and linkAvailable accept; any other id yields nullopt.
    const QList<SupportLink> links = {
        {QStringLiteral("website"), SupportChatPageState::websiteKey(), QStringLiteral("Gridhawk Support 💬"),
         QStringLiteral("Our website's address")},
        {QStringLiteral("facebook"), SupportChatPageState::facebookKey(), QStringLiteral("Gridhawk on Facebook"),
         QStringLiteral("Our Facebook page")},
        {QStringLiteral("instagram"), SupportChatPageState::instagramKey(), QStringLiteral("Follow us on Instagram"),
         QStringLiteral("Our Instagram page")},
        {QStringLiteral("discord"), SupportChatPageState::discordKey(), QStringLiteral("Join Us on Discord"),
         QStringLiteral("Our Discord invite")},
    };
    for (const SupportLink& link : links) {
        if (link.id == id)
            return link;
    }
    return std::nullopt;
}

QString configured(const QString& key)
{
    // Trimmed, so a value of only blanks counts as not configured.
    return appConfig().string(key).trimmed();
}

// The configured address when it is a web address, else an empty URL.
QUrl webAddress(const QString& key)
{
    // A value that is not a web address, or that fails strict parsing, gives an empty URL, which
    // callers treat as unavailable.
    const QUrl url(configured(key), QUrl::StrictMode);
    return UrlLauncher::isWebAddress(url) ? url : QUrl();
}

QString errorText(const std::exception& error)
{
    // Cloud errors supply their own text; other exceptions fall back to what().
    if (const auto* cloudError = dynamic_cast<const cloud::CloudError*>(&error))
        return cloudError->text();
    return QString::fromUtf8(error.what());
}

}  // namespace

// --- report dialogs ----------------------------------------------------------------------------

SupportReportForm::SupportReportForm(support::ReportKind kind, QObject* parent) : QObject(parent), m_kind(kind)
{
    // Both forms are members of the page, so the QML engine must never take ownership and delete
    // them.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

void SupportReportForm::setName(const QString& name)
{
    // Each setter emits fieldsChanged only when the value really changes.
    if (name == m_fields.name)
        return;
    m_fields.name = name;
    Q_EMIT fieldsChanged();
}

void SupportReportForm::setTitle(const QString& title)
{
    if (title == m_fields.title)
        return;
    m_fields.title = title;
    Q_EMIT fieldsChanged();
}

void SupportReportForm::setMessage(const QString& message)
{
    if (message == m_fields.message)
        return;
    m_fields.message = message;
    Q_EMIT fieldsChanged();
}

void SupportReportForm::setSubmitting(bool submitting)
{
    if (submitting == m_submitting)
        return;
    m_submitting = submitting;
    Q_EMIT submittingChanged();
}

void SupportReportForm::reset()
{
    // Clears the fields and the stored flag; the stored flag is announced through
    // submittingChanged, so that is emitted only when it was set.
    m_fields = {};
    Q_EMIT fieldsChanged();
    if (std::exchange(m_stored, false))
        Q_EMIT submittingChanged();
}

QCoro::Task<> SupportReportForm::handleSubmitTask()
{
    // One tap, one report: a tap while the report is being written, or while the dialog closes
    // after it was stored, adds nothing (and says nothing over the success notice).
    if (m_submitting || m_stored)
        co_return;
    // Fields are checked after trimming, so a field of only blanks counts as empty.
    const support::ReportFields fields = support::trimmedFields(m_fields);
    const support::ReportTexts& reportTexts = texts();
    if (support::hasEmptyField(fields)) {
        Q_EMIT notify(support::fillInAllFieldsText());
        co_return;
    }
    QPointer<SupportReportForm> self(this);
    setSubmitting(true);
    bool stored = false;
    try {
        auto* documents = PlatformRegistry::instance().get<cloud::CloudDocuments>(QString::fromLatin1(service::kCloudDocuments));
        // A missing documents service is thrown as a CloudError so it takes the same printed path
        // and failure notice as a failed write.
        if (!documents)
            throw cloud::CloudError(QStringLiteral("unavailable: the cloud back end is not set up"));
        auto add = documents->add(reportTexts.collection, support::reportDocument(fields));
        co_await std::move(add);
        // Set only after the add completes; any throw leaves it false and the fields kept for
        // another try.
        stored = true;
    } catch (const std::exception& error) {
        printLine(QStringLiteral("❌ Error: ") + errorText(error));
    }
    // If the form was destroyed during the write, no state or signal is touched.
    if (!self)
        co_return;
    if (stored) {
        m_fields = {};
        Q_EMIT fieldsChanged();
        // Stays true until reset, so further taps on the closing dialog are ignored.
        m_stored = true;
    }
    setSubmitting(false);
    if (stored) {
        // The dialog is asked to close before the success notice is shown.
        Q_EMIT closeRequested();
        Q_EMIT notify(reportTexts.success);
    } else {
        Q_EMIT notify(reportTexts.failure);
    }
}

void SupportReportForm::handleSubmit()
{
    startDetached(handleSubmitTask(), QStringLiteral("support report"));
}

// --- the page ----------------------------------------------------------------------------------

SupportChatPageState::SupportChatPageState(QObject* parent)
    : QObject(parent), m_bugReport(support::ReportKind::BugReport, this),
      m_featureRequest(support::ReportKind::FeatureRequest, this)
{
    // Both forms' notices reach the page through one signal.
    connect(&m_bugReport, &SupportReportForm::notify, this, &SupportChatPageState::notify);
    connect(&m_featureRequest, &SupportReportForm::notify, this, &SupportChatPageState::notify);
}

QString SupportChatPageState::introText() const
{
    const QString email = configured(supportEmailKey());
    // The configured support e-mail address is appended, or a not-set-up note when it is empty.
    return QStringLiteral("Need help? You can submit a support ticket using our chat feature on the website. Our team will "
                          "get back to you as soon as possible!  ")
        + (email.isEmpty() ? QStringLiteral("(Our support e-mail address is not set up.)") : email) + QStringLiteral(" 🚀");
}

QString SupportChatPageState::discordTip() const
{
    const QString handle = configured(discordHandleKey());
    if (handle.isEmpty())
        return QStringLiteral("Our Discord handle is not set up.");
    return QStringLiteral("Add us on Discord @") + handle;
}

void SupportChatPageState::open()
{
    QStringList missing;
    // The four link keys must hold web addresses; the e-mail and Discord handle below only need to
    // be non-empty. All missing keys are logged in one line.
    for (const QString& key : {websiteKey(), facebookKey(), instagramKey(), discordKey()}) {
        if (webAddress(key).isEmpty())
            missing << key;
    }
    for (const QString& key : {supportEmailKey(), discordHandleKey()}) {
        if (configured(key).isEmpty())
            missing << key;
    }
    if (!missing.isEmpty())
        GridhawkLogger::log(QStringLiteral("⚠️ Support page: not configured (or not a web address): ") + missing.join(QStringLiteral(", ")));
}

bool SupportChatPageState::linkAvailable(const QString& link) const
{
    const std::optional<SupportLink> target = supportLink(link);
    return target && !webAddress(target->key).isEmpty();
}

void SupportChatPageState::openLink(const QString& link)
{
    const std::optional<SupportLink> target = supportLink(link);
    if (!target)
        return;
    const QUrl url = webAddress(target->key);
    if (url.isEmpty()) {
        // Tells an absent value from one that is set but not a web address, for both the log and
        // the notice.
        const bool absent = configured(target->key).isEmpty();
        GridhawkLogger::log(QStringLiteral("⚠️ Support page: %1 %2").arg(target->key, absent ? QStringLiteral("is not configured")
                                                                                             : QStringLiteral("is not an http or https address")));
        Q_EMIT notify(target->what + (absent ? QStringLiteral(" is not set up in this installation.")
                                             : QStringLiteral(" is not set up correctly in this installation.")));
        return;
    }
    // Opens the address in the web view page, passing it under "tradingPaintsLink" with the link's
    // title.
    Navigator::instance().push(QUrl(QString::fromLatin1(kWebViewPage)),
                               {{QStringLiteral("tradingPaintsLink"), url.toString()}, {QStringLiteral("title"), target->title}});
}

// Each button opens its link by id; an unset link reaches the notice path in openLink.
void SupportChatPageState::openTidioChat() { openLink(QStringLiteral("website")); }
void SupportChatPageState::openFacebook() { openLink(QStringLiteral("facebook")); }
void SupportChatPageState::openInstagram() { openLink(QStringLiteral("instagram")); }
void SupportChatPageState::openDiscord() { openLink(QStringLiteral("discord")); }

void SupportChatPageState::showBugReportModal()
{
    // Reset before the request so the dialog always opens with empty fields and the stored flag
    // cleared.
    m_bugReport.reset();
    Q_EMIT bugReportRequested();
}

void SupportChatPageState::showFeatureRequestModal()
{
    m_featureRequest.reset();
    Q_EMIT featureRequestRequested();
}

}  // namespace gridhawk
