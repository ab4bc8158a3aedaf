#pragma once

#include "app/account/promo_profile.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <exception>

namespace gridhawk {



// Reads the signed-in driver's promo profile from users/{uid} into the page's copies. Does
// nothing when nobody is signed in, the document is missing or the read fails (printed).
GRIDHAWK_APP_EXPORT QCoro::Task<> loadPromoData(QPointer<TelemetryPageState> page);

// The promo editor dialog of the telemetry page: its own copies of the texts and switches, filled
// from the page's copies when it opens, and the save, upload and removal of the profile against
// the cloud. Every failure ends the operation at its step, printed to the console, and leaves
// the dialog as it was.
class GRIDHAWK_APP_EXPORT PromoEditorState : public QObject {
    Q_OBJECT
    Q_PROPERTY(gridhawk::TelemetryPageState* pageState READ pageState WRITE setPageState NOTIFY pageStateChanged)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY fieldsChanged)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY fieldsChanged)
    Q_PROPERTY(QString link MEMBER m_link NOTIFY fieldsChanged)
    Q_PROPERTY(QString youtube MEMBER m_youtube NOTIFY fieldsChanged)
    Q_PROPERTY(QString twitch MEMBER m_twitch NOTIFY fieldsChanged)
    Q_PROPERTY(QString facebook MEMBER m_facebook NOTIFY fieldsChanged)
    Q_PROPERTY(QString instagram MEMBER m_instagram NOTIFY fieldsChanged)
    Q_PROPERTY(QString discord MEMBER m_discord NOTIFY fieldsChanged)
    Q_PROPERTY(bool showYouTube MEMBER m_showYouTube NOTIFY fieldsChanged)
    Q_PROPERTY(bool showTwitch MEMBER m_showTwitch NOTIFY fieldsChanged)
    Q_PROPERTY(bool showFacebook MEMBER m_showFacebook NOTIFY fieldsChanged)
    Q_PROPERTY(bool showInstagram MEMBER m_showInstagram NOTIFY fieldsChanged)
    Q_PROPERTY(bool showDiscord MEMBER m_showDiscord NOTIFY fieldsChanged)
    // The page's avatar and banner addresses (empty: none yet).
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY imagesChanged)
    Q_PROPERTY(QString bannerUrl READ bannerUrl NOTIFY imagesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int titleMax READ titleMax CONSTANT)
    Q_PROPERTY(int descriptionMax READ descriptionMax CONSTANT)
    Q_PROPERTY(int descriptionLines READ descriptionLines CONSTANT)
    Q_PROPERTY(int linkMax READ linkMax CONSTANT)
public:
    explicit PromoEditorState(QObject* parent = nullptr);

    TelemetryPageState* pageState() const { return m_page; }
    void setPageState(TelemetryPageState* page);
    QString avatarUrl() const;
    QString bannerUrl() const;
    bool busy() const { return m_busy; }
    static int titleMax() { return promo::kTitleMax; }
    static int descriptionMax() { return promo::kDescriptionMax; }
    static int descriptionLines() { return promo::kDescriptionLines; }
    static int linkMax() { return promo::kLinkMax; }

    promo::PromoProfile editorValues() const;
    void setEditorValues(const promo::PromoProfile& values);

    // The edit entry of the promo card: opens the editor for a signed-in driver, otherwise asks
    // the page for the sign-in notice.
    Q_INVOKABLE void editPromo();
    // Fills the editor from the page's copies (missing texts as empty).
    Q_INVOKABLE void fillFromPage();
    // What a description field may hold while typing: the text held to 3 lines and 120 characters.
    Q_INVOKABLE static QString limitDescription(const QString& text);

    QCoro::Task<> saveTask();
    // kind "avatar" or "banner"; `file` the picked file (empty: none picked).
    QCoro::Task<> uploadImageToFirestore(QString kind, QString file);
    QCoro::Task<> removeImageTask(QString kind);

    Q_INVOKABLE void save();
    // Picks a picture with the system's file dialog (the file selection service, as every other
    // picker does) and uploads it as `kind`.
    QCoro::Task<> pickImageTask(QString kind);
    Q_INVOKABLE void uploadImage(const QString& kind);
    Q_INVOKABLE void removeImage(const QString& kind);

Q_SIGNALS:
    void pageStateChanged();
    void fieldsChanged();
    void imagesChanged();
    void busyChanged();
    // Open the editor dialog (`openPromoEditorPopup`).
    void openRequested();
    // A floating notice on the page: sign-in needed, or a picked file that is no picture.
    void noticeRequested(const QString& text, int durationMs);
    // The save went through: close the dialog.
    void closeRequested();
    // An image was removed: close the dialog and open it again from the page's copies.
    void reopenRequested();

private:
    void setBusy(bool busy);
    // A cloud step failed: prints `what` with the error and frees the editor if it still exists.
    static void failed(QPointer<PromoEditorState> self, const QString& what, const std::exception& error);

    QPointer<TelemetryPageState> m_page;
    QMetaObject::Connection m_pageConnection;
    QString m_title, m_description, m_link, m_youtube, m_twitch, m_facebook, m_instagram, m_discord;
    bool m_showYouTube = true, m_showTwitch = true, m_showFacebook = true, m_showInstagram = true, m_showDiscord = true;
    bool m_busy = false;
};

}  // namespace gridhawk
