#pragma once

#include "app/account/form_field.h"
#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <coroutine>
#include <memory>
#include <optional>

namespace gridhawk {

class SettingsStore;

// The most characters (as users count them) of a first or a last name; the back ends refuse more.
inline constexpr int kNameMaxCharacters = 50;

// The state of the account page: the sign-up and sign-in form, remember-me, the one-active-device
// rule, and, once signed in, the profile with avatar, password change, account deletion and logout.
// QML binds to it and forwards input; the dialogs are asked for with the *Requested signals and
// answered with the answer* handlers.
class GRIDHAWK_APP_EXPORT AccountPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignUpMode READ isSignUpMode WRITE setIsSignUpMode NOTIFY isSignUpModeChanged)
    Q_PROPERTY(bool rememberMe READ rememberMe WRITE setRememberMe NOTIFY rememberMeChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool termsAccepted READ termsAccepted WRITE setTermsAccepted NOTIFY termsAcceptedChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY rebuilt)
    Q_PROPERTY(QString title READ title NOTIFY rebuilt)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    Q_PROPERTY(QString termsOfUse READ termsOfUse CONSTANT)
    Q_PROPERTY(QString legalNotice READ legalNotice CONSTANT)
    Q_PROPERTY(QString pickedAvatarFile READ pickedAvatarFile NOTIFY rebuilt)
    Q_PROPERTY(QUrl formAvatarSource READ formAvatarSource NOTIFY rebuilt)
    Q_PROPERTY(QString uploadedAvatarUrl READ uploadedAvatarUrl NOTIFY rebuilt)
    Q_PROPERTY(gridhawk::FormField* firstNameField READ firstNameField CONSTANT)
    Q_PROPERTY(gridhawk::FormField* lastNameField READ lastNameField CONSTANT)
    Q_PROPERTY(gridhawk::FormField* phoneField READ phoneField CONSTANT)
    Q_PROPERTY(gridhawk::FormField* emailField READ emailField CONSTANT)
    Q_PROPERTY(gridhawk::FormField* passwordField READ passwordField CONSTANT)
    // The profile view: loaded once the first read of the user document has answered.
    Q_PROPERTY(bool profileLoaded READ profileLoaded NOTIFY profileChanged)
    Q_PROPERTY(QString profileName READ profileName NOTIFY profileChanged)
    Q_PROPERTY(QString profileEmail READ profileEmail NOTIFY profileChanged)
    Q_PROPERTY(QString profilePhone READ profilePhone NOTIFY profileChanged)
    Q_PROPERTY(QString profileAccountNumber READ profileAccountNumber NOTIFY profileChanged)
    Q_PROPERTY(QString profileAvatarUrl READ profileAvatarUrl NOTIFY profileChanged)
    Q_PROPERTY(bool profileShowsPersonIcon READ profileShowsPersonIcon NOTIFY profileChanged)
public:
    explicit AccountPageState(QObject* parent = nullptr);
    ~AccountPageState() override;

    // Settings-store keys and the credential-store entry of the remembered login.
    static QString savedEmailKey() { return QStringLiteral("saved_email"); }
    static QString rememberMeKey() { return QStringLiteral("remember_me"); }
    static QString legacyPasswordKey() { return QStringLiteral("saved_password"); }
    static QString credentialKey() { return QStringLiteral("remembered_password"); }

    bool isSignUpMode() const { return m_isSignUpMode; }
    void setIsSignUpMode(bool signUp);
    bool rememberMe() const { return m_rememberMe; }
    void setRememberMe(bool remember);
    bool isLoading() const { return m_isLoading; }
    bool termsAccepted() const { return m_termsAccepted; }
    void setTermsAccepted(bool accepted);
    bool signedIn() const;
    QString title() const;
    QString supportEmail() const;
    QString termsOfUse() const;
    QString legalNotice() const;
    QString pickedAvatarFile() const { return m_pickedAvatarFile; }
    QUrl formAvatarSource() const;
    QString uploadedAvatarUrl() const { return m_uploadedAvatarUrl; }

    FormField* firstNameField() const { return m_firstNameField; }
    FormField* lastNameField() const { return m_lastNameField; }
    FormField* phoneField() const { return m_phoneField; }
    FormField* emailField() const { return m_emailField; }
    FormField* passwordField() const { return m_passwordField; }

    // The saved (trimmed) form values.
    QString formEmail() const { return m_formEmail; }
    QString formPassword() const { return m_formPassword; }
    QString formFirstName() const { return m_formFirstName; }
    QString formLastName() const { return m_formLastName; }
    QString formPhone() const { return m_formPhone; }

    bool profileLoaded() const { return m_profileLoaded; }
    QString profileName() const;
    QString profileEmail() const;
    QString profilePhone() const;
    QString profileAccountNumber() const;
    QString profileAvatarUrl() const;
    bool profileShowsPersonIcon() const;

    // The operations, awaitable (tests) and started from QML through the invokables below.
    QCoro::Task<> loadSavedLogin();
    QCoro::Task<> submitFormTask();
    QCoro::Task<> pickImageTask();
    QCoro::Task<> uploadImage();
    QCoro::Task<> changePasswordTask();
    QCoro::Task<> resetPasswordTask();
    QCoro::Task<> deleteAccountTask();
    QCoro::Task<> logoutTask();
    QCoro::Task<> buildProfileViewTask();
    // This machine's id; throws when it cannot be had.
    static QCoro::Task<QString> getDeviceId();

    Q_INVOKABLE void open();
    Q_INVOKABLE void submitForm();
    Q_INVOKABLE void toggleMode();
    Q_INVOKABLE void pickImage();
    Q_INVOKABLE void changePassword();
    Q_INVOKABLE void resetPassword();
    Q_INVOKABLE void deleteAccount();
    Q_INVOKABLE void logout();
    // Reads the user document again for the profile view (each time it is drawn).
    Q_INVOKABLE void buildProfileView();

    // Answers of the dialogs: a cancelled password dialog passes undefined.
    Q_INVOKABLE void answerPasswordDialog(const QVariant& newPassword);
    Q_INVOKABLE void answerResetDialog(const QString& entry);
    Q_INVOKABLE void answerDeleteConfirmation(bool confirmed);

Q_SIGNALS:
    void isSignUpModeChanged();
    void rememberMeChanged();
    void isLoadingChanged();
    void termsAcceptedChanged();
    void profileChanged();
    // "Rebuild the screen": the signed-in state, the title and the avatar may have changed.
    void rebuilt();
    // A plain notification bar with this text.
    void notify(const QString& text);
    void passwordDialogRequested();
    void resetDialogRequested();
    void deleteConfirmationRequested();
    // The account is gone: the page is replaced by a new account page.
    void pageReplaceRequested();

private:
    enum DialogKind { NoDialog = -1, PasswordDialog, ResetDialog, DeleteConfirmation };
    struct DialogAnswer;
    friend struct DialogAnswer;
    void answerDialog(DialogKind kind, const QVariant& answer);

    void buildForm();
    bool validateForm();
    void saveForm();
    void setIsLoading(bool loading);
    void rebuild();
    // Writes the picked avatar as it is uploaded for the form's preview; "" when it cannot.
    QString writeAvatarPreview(const QByteArray& picture);
    QString storedAvatar() const;
    QCoro::Task<QVariant> askDialog(DialogKind kind);

    // The password of the signed-in user if this page knows it (typed here or remembered).
    QCoro::Task<QString> knownPasswordOfCurrentUser();

    SettingsStore* m_prefs = nullptr;
    bool m_isSignUpMode = true;
    bool m_rememberMe = false;
    bool m_isLoading = false;
    bool m_termsAccepted = false;
    bool m_updatingPassword = false;
    QString m_formEmail, m_formPassword, m_formFirstName, m_formLastName, m_formPhone;
    QString m_pickedAvatarFile;
    // The picked picture as it is uploaded: a JPEG of at most 512 x 512.
    QByteArray m_pickedAvatar;
    // That JPEG in a private folder, shown by the form: the picked file itself may be a photo far
    // larger than a round picture reads. A new name for each pick, so no cached picture is shown.
    std::unique_ptr<QTemporaryDir> m_previewFolder;
    QString m_avatarPreview;
    int m_previewCount = 0;
    QString m_uploadedAvatarUrl;
    // The uid and password of the sign-in or sign-up made on this page, for re-authentication.
    QString m_sessionUid, m_sessionPassword;

    FormField* m_firstNameField = nullptr;
    FormField* m_lastNameField = nullptr;
    FormField* m_phoneField = nullptr;
    FormField* m_emailField = nullptr;
    FormField* m_passwordField = nullptr;

    // The one dialog being waited for: answers of any other kind, and second answers, are dropped.
    DialogKind m_pendingDialog = NoDialog;
    std::coroutine_handle<> m_dialogWaiter;
    QVariant m_dialogAnswer;
    bool m_dialogAnswered = false;

    bool m_profileLoaded = false;
    QString m_profileUid;
    QVariantMap m_profile;
    quint64 m_profileGeneration = 0;
};

}  // namespace gridhawk
