#pragma once

#include "app/shell/dashboard/dashboard_navigation.h"
#include "app/shell/dashboard/update_check.h"
#include "app/shell/expiring_notice.h"
#include "platform/cloud/cloud.h"
#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace gridhawk {


// The state of the dashboard, the app's home page: version label and update check, the signed-in
// user shown on the account button, the crew chief chip, notifications, the exit and restart
// handlers and the navigation of its controls.
class GRIDHAWK_APP_EXPORT DashboardPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString versionLabel READ versionLabel NOTIFY versionLabelChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY userChanged)
    Q_PROPERTY(QString userName READ userNameText NOTIFY userChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrlText NOTIFY userChanged)
    Q_PROPERTY(QString accountLabel READ accountLabel NOTIFY userChanged)
    Q_PROPERTY(QColor accountLabelColor READ accountLabelColor NOTIFY userChanged)
    Q_PROPERTY(QUrl avatarSource READ avatarSource NOTIFY userChanged)
    Q_PROPERTY(QString sessionSummary READ sessionSummary WRITE setSessionSummary NOTIFY sessionSummaryChanged)
    // What the last-session ticker scrolls.
    Q_PROPERTY(QString tickerText READ tickerText NOTIFY sessionSummaryChanged)
    Q_PROPERTY(bool crewChiefEnabled READ crewChiefEnabled NOTIFY crewChiefEnabledChanged)
    Q_PROPERTY(QString chipText READ chipText NOTIFY crewChiefEnabledChanged)
    Q_PROPERTY(QColor chipColor READ chipColor NOTIFY crewChiefEnabledChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
    Q_PROPERTY(QColor noticeColor READ noticeColor NOTIFY noticeChanged)
    Q_PROPERTY(bool noticeVisible READ noticeVisible NOTIFY noticeChanged)
    Q_PROPERTY(bool updateDialogOpen READ updateDialogOpen NOTIFY updateDialogChanged)
    Q_PROPERTY(QString updateLatestVersion READ updateLatestVersion NOTIFY updateDialogChanged)
    Q_PROPERTY(QString updateChangelog READ updateChangelog NOTIFY updateDialogChanged)
    Q_PROPERTY(QString updateDownloadUrl READ updateDownloadUrl NOTIFY updateDialogChanged)
    Q_PROPERTY(QString partnerLine READ partnerLine CONSTANT)
    Q_PROPERTY(QString discordTooltip READ discordTooltip CONSTANT)
    Q_PROPERTY(QString testimonial READ testimonial CONSTANT)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(QString welcomeTitle READ welcomeTitle CONSTANT)
    Q_PROPERTY(QStringList welcomeTexts READ welcomeTexts CONSTANT)

public:
    explicit DashboardPageState(QObject* parent = nullptr);
    ~DashboardPageState() override;

    // Where the product version comes from; tests hold it back to see the state before it arrives.
    using VersionSource = std::function<QCoro::Task<QString>()>;
    static void setVersionSource(VersionSource source);  // empty: the product's own version
    // How the app ends: the default asks the event loop to finish with `code`, so the pages still
    // open are torn down (and end their processes) before the process exits.
    using AppQuitter = std::function<void(int code)>;
    static void setAppQuitter(AppQuitter quitter);  // empty: the event loop's exit

    // Which pages the app holds; tests stand in for pages that other work builds.
    static void setPageAvailability(PageAvailability availability);  // empty: the app's own pages

    // Runs the page's start steps once: version, update check, sign-in listener.
    Q_INVOKABLE void start();

    QString versionLabel() const { return m_versionLabel; }
    QString productVersion() const { return m_productVersion; }
    bool signedIn() const { return m_currentUser.has_value(); }
    std::optional<cloud::CloudUser> currentUser() const { return m_currentUser; }
    std::optional<QString> userName() const { return m_userName; }
    std::optional<QString> avatarUrl() const { return m_avatarUrl; }
    QString userNameText() const { return m_userName.value_or(QString()); }
    QString avatarUrlText() const { return m_avatarUrl.value_or(QString()); }
    QString accountLabel() const;
    QColor accountLabelColor() const;
    QUrl avatarSource() const;
    QString sessionSummary() const { return m_sessionSummary; }
    void setSessionSummary(const QString& summary);
    QString tickerText() const;

    bool crewChiefEnabled() const;
    QString chipText() const;
    QColor chipColor() const;

    QString noticeText() const { return m_notice.text(); }
    QColor noticeColor() const { return m_noticeColor; }
    bool noticeVisible() const { return !m_notice.text().isEmpty(); }

    bool updateDialogOpen() const { return m_updateDialogOpen; }
    QString updateLatestVersion() const { return m_updateOffer.latestVersion; }
    QString updateChangelog() const { return m_updateOffer.changelog; }
    QString updateDownloadUrl() const { return m_updateOffer.downloadUrl; }

    QString partnerLine() const;
    QString discordTooltip() const;
    QString testimonial() const;
    QString footer() const;
    static QString welcomeTitle();
    static QStringList welcomeTexts();

    QCoro::Task<> fetchAppVersion();
    QCoro::Task<> checkForUpdatesTask();
    QCoro::Task<> loadUserInfo();
    // The signed-in user's newest session record, summed up into sessionSummary. Any failure ends
    // it quietly and keeps the text it had.
    QCoro::Task<> loadLastSessionSummary();

    // Handlers of the page's controls.
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void closeUpdateDialog();
    Q_INVOKABLE void downloadUpdate();
    Q_INVOKABLE void confirmExit();
    Q_INVOKABLE void confirmRestart();
    Q_INVOKABLE void mottoTapped();
    Q_INVOKABLE void open(const QString& controlId);
    Q_INVOKABLE bool isAvailable(const QString& controlId) const;
    // The control's tooltip, or why it cannot open anything.
    Q_INVOKABLE QString availabilityText(const QString& controlId) const;
    // The dashboard is on top of the navigator again (a page it opened has closed).
    Q_INVOKABLE void pageReactivated();

    void showNotice(const QString& text, const QColor& color);

    static constexpr int kNoticeMs = 3000;

Q_SIGNALS:
    void versionLabelChanged();
    void productVersionKnown();
    void userChanged();
    void sessionSummaryChanged();
    void crewChiefEnabledChanged();
    void noticeChanged();
    void updateDialogChanged();
    // A full redraw is asked for (a page opened from the dashboard closed).
    void redrawRequested();

private:
    void onSignInState(const std::optional<cloud::CloudUser>& user);
    QCoro::Task<QString> knownProductVersion();
    void quitApp(int code);

    bool m_started = false;
    QString m_versionLabel = QStringLiteral("Loading...");
    QString m_productVersion;
    std::optional<cloud::CloudUser> m_currentUser;
    std::optional<QString> m_userName;
    std::optional<QString> m_avatarUrl;
    QString m_sessionSummary;
    ExpiringNotice m_notice;
    QColor m_noticeColor;
    bool m_updateDialogOpen = false;
    UpdateOffer m_updateOffer;
    ReturnAction m_pendingReturn = ReturnAction::None;
};

}  // namespace gridhawk
