#pragma once

#include "app/account/support_report.h"
#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace gridhawk {

// One of the support page's two report dialogs while it is open: its three texts and whether the
// report is being written. Each opening starts empty (`reset`).
class GRIDHAWK_APP_EXPORT SupportReportForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY fieldsChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY fieldsChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    Q_PROPERTY(bool stored READ stored NOTIFY submittingChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle CONSTANT)
    Q_PROPERTY(QString nameLabel READ nameLabel CONSTANT)
    Q_PROPERTY(QString titleLabel READ titleLabel CONSTANT)
    Q_PROPERTY(QString messageLabel READ messageLabel CONSTANT)
    Q_PROPERTY(QString background READ background CONSTANT)
    Q_PROPERTY(QString foreground READ foreground CONSTANT)
    Q_PROPERTY(int maxNameLength READ maxNameLength CONSTANT)
    Q_PROPERTY(int maxTitleLength READ maxTitleLength CONSTANT)
    Q_PROPERTY(int maxMessageLength READ maxMessageLength CONSTANT)
public:
    explicit SupportReportForm(support::ReportKind kind, QObject* parent = nullptr);

    support::ReportKind kind() const { return m_kind; }
    QString name() const { return m_fields.name; }
    void setName(const QString& name);
    QString title() const { return m_fields.title; }
    void setTitle(const QString& title);
    QString message() const { return m_fields.message; }
    void setMessage(const QString& message);
    bool submitting() const { return m_submitting; }
    // This opening's report is stored: the form takes no other until it is opened again.
    bool stored() const { return m_stored; }

    QString dialogTitle() const { return texts().dialogTitle; }
    QString nameLabel() const { return texts().nameLabel; }
    QString titleLabel() const { return texts().titleLabel; }
    QString messageLabel() const { return texts().messageLabel; }
    QString background() const { return texts().background; }
    QString foreground() const { return texts().foreground; }
    static int maxNameLength() { return support::kMaxNameLength; }
    static int maxTitleLength() { return support::kMaxTitleLength; }
    static int maxMessageLength() { return support::kMaxMessageLength; }

    // Checks the texts and stores the report once; awaitable for tests. Refused while the report
    // is being written and after it was stored.
    QCoro::Task<> handleSubmitTask();

    // Empty texts and no report stored, for a new opening of the dialog.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void handleSubmit();

Q_SIGNALS:
    void fieldsChanged();
    void submittingChanged();
    // A text for the page's notification bar.
    void notify(const QString& text);
    // The report is stored: the dialog closes.
    void closeRequested();

private:
    const support::ReportTexts& texts() const { return support::reportTexts(m_kind); }
    void setSubmitting(bool submitting);

    support::ReportKind m_kind;
    support::ReportFields m_fields;
    bool m_submitting = false;
    bool m_stored = false;
};

// The support page: the maker's web site for ticket support, the two report dialogs and the
// social pages. Addresses, the support e-mail and the Discord handle come from configuration; a
// missing one is said in plain words on the page and named by its key in the log.
class GRIDHAWK_APP_EXPORT SupportChatPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(gridhawk::SupportReportForm* bugReport READ bugReport CONSTANT)
    Q_PROPERTY(gridhawk::SupportReportForm* featureRequest READ featureRequest CONSTANT)
    Q_PROPERTY(QString introText READ introText CONSTANT)
    Q_PROPERTY(QString discordTip READ discordTip CONSTANT)
public:
    // Configuration keys of the page.
    static QString websiteKey() { return QStringLiteral("dashboard.websiteUrl"); }
    static QString facebookKey() { return QStringLiteral("dashboard.facebookUrl"); }
    static QString instagramKey() { return QStringLiteral("dashboard.instagramUrl"); }
    static QString discordKey() { return QStringLiteral("dashboard.discordUrl"); }
    static QString supportEmailKey() { return QStringLiteral("site.supportEmail"); }
    static QString discordHandleKey() { return QStringLiteral("dashboard.discordHandle"); }

    explicit SupportChatPageState(QObject* parent = nullptr);

    SupportReportForm* bugReport() { return &m_bugReport; }
    SupportReportForm* featureRequest() { return &m_featureRequest; }
    QString introText() const;
    QString discordTip() const;

    // Logs the configuration the page misses, once per opening.
    Q_INVOKABLE void open();
    Q_INVOKABLE void openTidioChat();
    Q_INVOKABLE void openFacebook();
    Q_INVOKABLE void openInstagram();
    Q_INVOKABLE void openDiscord();
    // True when the link's address is configured as a web address ("website", "facebook",
    // "instagram", "discord").
    Q_INVOKABLE bool linkAvailable(const QString& link) const;
    Q_INVOKABLE void showBugReportModal();
    Q_INVOKABLE void showFeatureRequestModal();

Q_SIGNALS:
    void notify(const QString& text);
    void bugReportRequested();
    void featureRequestRequested();

private:
    void openLink(const QString& link);

    SupportReportForm m_bugReport;
    SupportReportForm m_featureRequest;
};

}  // namespace gridhawk
