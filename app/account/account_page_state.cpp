#include "app/account/account_page_state.h"

#include "app/account/account_numbers.h"
#include "app/account/welcome_mail.h"
#include "app/globals.h"
#include "app/pictures/picked_picture.h"
#include "app/qml_registration.h"
#include "app/shell/gridhawk_logger.h"
#include "platform/cloud/cloud.h"
#include "platform/cloud/local/local_cloud_auth.h"
#include "platform/core/app_config.h"
#include "platform/core/async.h"
#include "platform/core/console.h"
#include "platform/core/text_length.h"
#include "platform/credentials/credential_store.h"
#include "platform/device/device_id.h"
#include "platform/files/file_selection.h"
#include "platform/registry/platform_registry.h"
#include "platform/settings/settings_store.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QQmlEngine>

using namespace Qt::Literals::StringLiterals;

namespace gridhawk {

namespace {

const bool registered = addQmlRegistration([] {
    qmlRegisterType<AccountPageState>("Gridhawk", 1, 0, "AccountPageState");
    qmlRegisterUncreatableType<FormField>("Gridhawk", 1, 0, "FormField", u"Made by the page state"_s);
});

const QString kUsers = u"users"_s;

QString userPath(const QString& uid)
{
    return kUsers + QLatin1Char('/') + uid;
}

QString avatarPath(const QString& uid)
{
    return u"avatars/"_s + uid + u".jpg"_s;
}

// Braced lists stay out of co_await expressions: GCC 12 cannot keep them across a suspension.
QVariantMap fields(const QString& key, const QVariant& value)
{
    QVariantMap map;
    map.insert(key, value);
    return map;
}

// The user document as sign-up writes it.
QVariantMap userDocument(const QString& firstName, const QString& lastName, const QString& email, const QString& phone,
                         const QString& accountNumber, const QString& deviceId)
{
    return {
        {u"firstName"_s, firstName},
        {u"lastName"_s, lastName},
        {u"email"_s, email},
        {u"phone"_s, phone},
        {u"avatar"_s, QString()},
        {u"accountNumber"_s, accountNumber},
        {u"agreedToTerms"_s, true},
        {u"createdAt"_s, cloud::FieldValue::serverTimestamp()},
        {u"activeDeviceId"_s, deviceId},
        {u"lastSeen"_s, cloud::FieldValue::serverTimestamp()},
    };
}

QString errorText(const std::exception& error)
{
    return QString::fromStdString(error.what());
}

QString defaultLegalNotice()
{
    return u"© Tallwick LLC. Gridhawk Pro and its logo are trademarks of Tallwick LLC. All rights reserved."_s;
}

QString defaultTermsOfUse()
{
    return QStringLiteral(
        "Terms of Use\n\n"
        "Gridhawk Pro is provided as is, without warranty of any kind. You use it at your own risk, and "
        "you are responsible for how you use it on track and off.\n\n"
        "Your account holds the name, e-mail address, phone number and picture you give us, an account "
        "number, and an id of the machine you are signed in on, so that one account is used on one machine "
        "at a time. We use them only to run your account and the features you choose, and we do not sell "
        "them. Race sessions you log and posts you make are stored with your account.\n\n"
        "You can delete your account from this page at any time; your profile, picture and race sessions "
        "are deleted with it.\n\n"
        "Be respectful in chat and community pages. We may remove content or accounts that break these terms.");
}

}  // namespace

AccountPageState::AccountPageState(QObject* parent) : QObject(parent)
{
    buildForm();
    if (auto* a = PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth))) {
        connect(a, &cloud::CloudAuth::authStateChanged, this, &AccountPageState::rebuild);
        // Without a mail server the user has to be told where the mail went.
        if (auto* local = qobject_cast<cloud::local::LocalCloudAuth*>(a)) {
            connect(local, &cloud::local::LocalCloudAuth::passwordResetMailWritten, this,
                    [](const QString& mailFile, const QUrl& page) {
                        const QString line = u"📧 Password-reset mail written to %1; its link opens the reset page at %2 "
                                             u"while Gridhawk runs."_s.arg(mailFile, page.toString());
                        printLine(line);
                        GridhawkLogger::log(line);
                    });
        }
    }
}

AccountPageState::~AccountPageState() = default;

// --- the form -------------------------------------------------------------------------------

void AccountPageState::buildForm()
{
    m_firstNameField = buildField(this, u"First Name"_s, [this](const QString& t) { m_formFirstName = t; });
    m_lastNameField = buildField(this, u"Last Name"_s, [this](const QString& t) { m_formLastName = t; });
    m_phoneField = buildField(this, u"Phone"_s, [this](const QString& t) { m_formPhone = t; });

    FieldOptions email;
    email.keyboard = u"email"_s;
    email.initialValue = m_formEmail;
    email.validator = [](const QString& text) {
        return text.contains(QLatin1Char('@')) ? QString() : u"Enter a valid email"_s;
    };
    m_emailField = buildField(this, u"Email"_s, [this](const QString& t) { m_formEmail = t; }, email);

    FieldOptions password;
    password.isPassword = true;
    password.initialValue = m_formPassword;
    m_passwordField = buildField(this, u"Password"_s, [this](const QString& t) { m_formPassword = t; }, password);
}

bool AccountPageState::validateForm()
{
    bool valid = true;
    if (m_isSignUpMode) {
        valid &= m_firstNameField->validate();
        valid &= m_lastNameField->validate();
        valid &= m_phoneField->validate();
    }
    valid &= m_emailField->validate();
    valid &= m_passwordField->validate();
    return valid;
}

void AccountPageState::saveForm()
{
    if (m_isSignUpMode) {
        m_firstNameField->save();
        m_lastNameField->save();
        m_phoneField->save();
    }
    m_emailField->save();
    m_passwordField->save();
}

// --- simple state ---------------------------------------------------------------------------

void AccountPageState::setIsSignUpMode(bool signUp)
{
    if (m_isSignUpMode == signUp)
        return;
    m_isSignUpMode = signUp;
    Q_EMIT isSignUpModeChanged();
    rebuild();
}

void AccountPageState::toggleMode()
{
    setIsSignUpMode(!m_isSignUpMode);
}

void AccountPageState::setRememberMe(bool remember)
{
    if (m_rememberMe == remember)
        return;
    m_rememberMe = remember;
    Q_EMIT rememberMeChanged();
}

void AccountPageState::setTermsAccepted(bool accepted)
{
    if (m_termsAccepted == accepted)
        return;
    m_termsAccepted = accepted;
    Q_EMIT termsAcceptedChanged();
}

void AccountPageState::setIsLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void AccountPageState::rebuild()
{
    Q_EMIT rebuilt();
}

bool AccountPageState::signedIn() const
{
    return currentUser().has_value();
}

QString AccountPageState::title() const
{
    QString text;
    if (signedIn())
        text = u"My Account 🏁🏇"_s;
    else if (m_isSignUpMode)
        text = u"Gridhawk Sign Up 🔒"_s;
    else
        text = u"Gridhawk Sign In 🔐"_s;
    const QString email = supportEmail();
    return email.isEmpty() ? text : text + QLatin1Char(' ') + email;
}

QString AccountPageState::supportEmail() const
{
    return appConfig().string(u"site.supportEmail"_s).trimmed();
}

QString AccountPageState::termsOfUse() const
{
    return appConfig().string(u"legal.termsOfUse"_s, defaultTermsOfUse());
}

QString AccountPageState::legalNotice() const
{
    return appConfig().string(u"legal.footerNotice"_s, defaultLegalNotice());
}

QUrl AccountPageState::formAvatarSource() const
{
    return m_pickedAvatarFile.isEmpty() ? assetUrl(u"avatar1.png"_s) : QUrl::fromLocalFile(m_pickedAvatarFile);
}

// --- cloud services -------------------------------------------------------------------------

namespace {
template <typename T>
T& requireService(const char* name)
{
    if (auto* s = PlatformRegistry::instance().get<T>(QString::fromLatin1(name)))
        return *s;
    throw cloud::CloudError(u"The cloud back end is not set up (%1)."_s.arg(QLatin1String(name)));
}
}  // namespace

cloud::CloudAuth& AccountPageState::auth() const { return requireService<cloud::CloudAuth>(service::kCloudAuth); }
cloud::CloudDocuments& AccountPageState::documents() const { return requireService<cloud::CloudDocuments>(service::kCloudDocuments); }
cloud::CloudStorage& AccountPageState::storage() const { return requireService<cloud::CloudStorage>(service::kCloudStorage); }

std::optional<cloud::CloudUser> AccountPageState::currentUser() const
{
    auto* a = PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
    return a ? a->currentUser() : std::nullopt;
}

QCoro::Task<QString> AccountPageState::getDeviceId()
{
    co_return deviceIdSource().deviceId();
}

// --- remembered login -----------------------------------------------------------------------

QCoro::Task<> AccountPageState::loadSavedLogin()
{
    m_prefs = &settingsStore();
    QString password;
    if (const std::optional<QString> legacy = m_prefs->getString(legacyPasswordKey())) {
        // An older version kept the password in the settings file. It moves to the credential
        // store; the settings copy goes in any case, so a missing keyring never keeps it in the clear.
        password = *legacy;
        try {
            co_await credentialStore().writeSecret(credentialKey(), *legacy);
        } catch (const std::exception& error) {
            printLine(u"⚠️ Could not move the saved password to the credential store: "_s + errorText(error));
        }
        if (!m_prefs->remove(legacyPasswordKey()))
            printLine(u"❌ Could not remove the saved password from the settings: "_s + m_prefs->lastError());
    } else {
        try {
            password = (co_await credentialStore().readSecret(credentialKey())).value_or(QString());
        } catch (const std::exception& error) {
            printLine(u"⚠️ Credential store not available, no remembered password: "_s + errorText(error));
        }
    }
    m_formEmail = m_prefs->getString(savedEmailKey()).value_or(QString());
    m_formPassword = password;
    m_emailField->setText(m_formEmail);
    m_passwordField->setText(m_formPassword);
    setRememberMe(m_prefs->getBool(rememberMeKey()).value_or(false));
    rebuild();
}

QCoro::Task<> AccountPageState::applyRememberMe()
{
    SettingsStore& prefs = m_prefs ? *m_prefs : settingsStore();
    // A settings write that failed must not be reported as a saved (or cleared) login.
    const auto require = [&prefs](bool written) {
        if (!written)
            throw std::runtime_error((u"Could not save the login settings: "_s + prefs.lastError()).toStdString());
    };
    if (m_rememberMe) {
        require(prefs.setString(savedEmailKey(), m_formEmail));
        try {
            co_await credentialStore().writeSecret(credentialKey(), m_formPassword);
        } catch (const std::exception& error) {
            printLine(u"⚠️ Password not remembered, the credential store is not available: "_s + errorText(error));
        }
        require(prefs.setBool(rememberMeKey(), true));
        printLine(u"💾 Login saved (Remember Me)"_s);
    } else {
        require(prefs.remove(savedEmailKey()));
        try {
            co_await credentialStore().removeSecret(credentialKey());
        } catch (const std::exception& error) {
            printLine(u"⚠️ Could not clear the remembered password: "_s + errorText(error));
        }
        require(prefs.remove(legacyPasswordKey()));
        require(prefs.setBool(rememberMeKey(), false));
        printLine(u"🧹 Login cleared (Remember Me unchecked)"_s);
    }
}

QCoro::Task<> AccountPageState::rememberChangedPassword(const QString& newPassword)
{
    // Only a login remembered for this very account is brought up to date; with Remember Me off
    // nothing is kept, now as before.
    const std::optional<cloud::CloudUser> user = currentUser();
    SettingsStore& prefs = m_prefs ? *m_prefs : settingsStore();
    if (!user || !prefs.getBool(rememberMeKey()).value_or(false)
        || prefs.getString(savedEmailKey()).value_or(QString()).trimmed().compare(user->email, Qt::CaseInsensitive) != 0)
        co_return;
    try {
        co_await credentialStore().writeSecret(credentialKey(), newPassword);
        printLine(u"💾 Remembered login updated with the new password"_s);
    } catch (const std::exception& error) {
        printLine(u"⚠️ The remembered password could not be updated, the credential store is not available: "_s
                  + errorText(error));
    }
}

// --- submit ---------------------------------------------------------------------------------

QCoro::Task<> AccountPageState::submitFormTask()
{
    if (!validateForm()) {
        printLine(u"⚠️ Form is not valid."_s);
        co_return;
    }
    if (m_isSignUpMode && !m_termsAccepted) {
        setIsLoading(false);
        Q_EMIT notify(u"⚠️ You must agree to the Terms & Privacy Policy."_s);
        co_return;
    }
    saveForm();
    setIsLoading(true);
    printLine(u"🚀 Starting form submission..."_s);
    const bool signingUp = m_isSignUpMode;
    try {
        if (signingUp) {
            co_await signUp();
        } else if (!co_await signIn()) {
            co_return;
        }
        co_await applyRememberMe();
    } catch (const std::exception& error) {
        setIsLoading(false);
        printLine(u"❌ Firebase Error in submitForm: "_s + errorText(error));
        Q_EMIT notify(u"❌ "_s + errorText(error));
        rebuild();
        co_return;
    }
    m_pickedAvatarFile.clear();
    m_pickedAvatar.clear();
    setIsLoading(false);
    Q_EMIT notify(signingUp ? u"🎉 Account created!"_s : u"✅ Logged in!"_s);
    rebuild();
    buildProfileView();
}

QCoro::Task<> AccountPageState::signUp()
{
    printLine(u"🆕 Signing up new user: "_s + m_formEmail);
    // The device id is needed for the user document; a machine without one gets no account it
    // could never sign in with.
    const QString deviceId = co_await getDeviceId();
    const cloud::CloudUser user = co_await auth().createUser(m_formEmail, m_formPassword);
    m_sessionUid = user.uid;
    m_sessionPassword = m_formPassword;
    printLine(u"✅ Firebase Auth user created: "_s + user.uid);
    std::exception_ptr failure;
    try {
        co_await createUserDocument(user.uid, deviceId, m_formFirstName, m_formLastName, m_formPhone);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Without its document the account cannot hold the one-device rule. Signed out, the
        // next sign-in creates the document.
        co_await signOutQuietly();
        std::rethrow_exception(failure);
    }
    co_await uploadDefaultOrPickedAvatar(user.uid);
}

QCoro::Task<> AccountPageState::createUserDocument(const QString& uid, const QString& deviceId, const QString& firstName,
                                                   const QString& lastName, const QString& phone)
{
    const QString accountNumber = co_await generateUniqueAccountNumber(documents(), uid);
    const QVariantMap document = userDocument(firstName, lastName, m_formEmail, phone, accountNumber, deviceId);
    co_await documents().set(userPath(uid), document);
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    co_await sendWelcomeEmail(*m_network, welcomeMailUrl(), m_formEmail);
    printLine(u"✅ Firestore user doc created with account number: "_s + accountNumber);
}

QCoro::Task<> AccountPageState::uploadDefaultOrPickedAvatar(const QString& uid)
{
    try {
        if (m_pickedAvatarFile.isEmpty()) {
            printLine(u"🖼 Uploading default avatar..."_s);
            QFile asset(assetUrl(u"avatar1.png"_s).toLocalFile());
            if (!asset.open(QIODevice::ReadOnly))
                throw cloud::CloudError(u"Cannot read the default avatar: "_s + asset.errorString());
            co_await storage().putBytes(avatarPath(uid), asset.readAll(), u"image/png"_s);
        } else {
            printLine(u"📷 Uploading selected image..."_s);
            co_await storage().putBytes(avatarPath(uid), m_pickedAvatar, u"image/jpeg"_s);
        }
        const QUrl url = co_await storage().downloadUrl(avatarPath(uid));
        const QVariantMap avatar = fields(u"avatar"_s, url.toString());
        co_await documents().update(userPath(uid), avatar);
        printLine(u"✅ Avatar uploaded and Firestore updated."_s);
    } catch (const std::exception& error) {
        printLine(u"⚠️ Image upload failed or avatar not found: "_s + errorText(error));
    }
}

QCoro::Task<bool> AccountPageState::signIn()
{
    printLine(u"🔐 Logging in user: "_s + m_formEmail);
    const cloud::CloudUser user = co_await auth().signIn(m_formEmail, m_formPassword);
    printLine(u"✅ Logged in."_s);

    QString deviceId;
    cloud::DocumentSnapshot document;
    std::exception_ptr failure;
    try {
        deviceId = co_await getDeviceId();
        document = co_await documents().get(userPath(user.uid));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The one-device rule cannot be checked: nobody stays signed in unchecked.
        co_await signOutQuietly();
        std::rethrow_exception(failure);
    }

    const QVariant active = document.data.value(u"activeDeviceId"_s);
    if (document.exists && active.isValid() && !active.isNull() && active.toString() != deviceId) {
        setIsLoading(false);
        Q_EMIT notify(u"⚠️ This account is already logged in on another device."_s);
        co_await signOutQuietly();
        rebuild();
        co_return false;
    }

    m_sessionUid = user.uid;
    m_sessionPassword = m_formPassword;
    if (document.exists) {
        QVariantMap seen = fields(u"activeDeviceId"_s, deviceId);
        seen.insert(u"lastSeen"_s, cloud::FieldValue::serverTimestamp());
        co_await documents().update(userPath(user.uid), seen);
    } else {
        // The sign-up made the user but could not write its document; it is made now.
        printLine(u"⚠️ No user document found, creating it for: "_s + user.uid);
        co_await createUserDocument(user.uid, deviceId, QString(), QString(), QString());
    }
    co_return true;
}

QCoro::Task<> AccountPageState::signOutQuietly()
{
    try {
        co_await auth().signOut();
    } catch (const std::exception& error) {
        printLine(u"❌ Sign-out failed: "_s + errorText(error));
    }
}

// --- profile --------------------------------------------------------------------------------

QCoro::Task<> AccountPageState::buildProfileViewTask()
{
    const std::optional<cloud::CloudUser> user = currentUser();
    if (!user)
        co_return;
    const quint64 generation = ++m_profileGeneration;
    if (m_profileUid != user->uid) {
        m_profileUid = user->uid;
        m_profileLoaded = false;
        m_profile.clear();
        Q_EMIT profileChanged();
    }
    // The page may close while the read is on its way (a hosted back end answers later).
    const QPointer<AccountPageState> self(this);
    cloud::DocumentSnapshot document;
    try {
        document = co_await documents().get(userPath(user->uid));
    } catch (const std::exception& error) {
        // The spinner stays until the next redraw reads again.
        printLine(u"⚠️ Could not read the profile: "_s + errorText(error));
        co_return;
    }
    if (!self || generation != m_profileGeneration)
        co_return;
    m_profileLoaded = true;
    m_profile = document.exists ? document.data : QVariantMap();
    Q_EMIT profileChanged();
}

QString AccountPageState::profileName() const
{
    return m_profile.value(u"firstName"_s).toString() + QLatin1Char(' ')
        + m_profile.value(u"lastName"_s).toString();
}

QString AccountPageState::profileEmail() const { return m_profile.value(u"email"_s).toString(); }
QString AccountPageState::profilePhone() const { return m_profile.value(u"phone"_s).toString(); }

QString AccountPageState::profileAccountNumber() const
{
    return m_profile.value(u"accountNumber"_s).toString();
}

QString AccountPageState::profileAvatarUrl() const
{
    if (!m_uploadedAvatarUrl.isEmpty())
        return m_uploadedAvatarUrl;
    const QVariant avatar = m_profile.value(u"avatar"_s);
    return avatar.typeId() == QMetaType::QString ? avatar.toString() : QString();
}

bool AccountPageState::profileShowsPersonIcon() const
{
    const QVariant avatar = m_profile.value(u"avatar"_s);
    return avatar.typeId() != QMetaType::QString || avatar.toString().isEmpty();
}

// --- dialogs --------------------------------------------------------------------------------

// Suspends until the dialog asked for is answered. The answer resumes the waiting operation from
// the event loop, never from inside the QML handler that gave it.
struct AccountPageState::DialogAnswer {
    AccountPageState* state;
    // Answered already (from inside the request signal): no need to wait.
    bool await_ready() const noexcept { return state->m_dialogAnswered; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { state->m_dialogWaiter = waiter; }
    QVariant await_resume()
    {
        state->m_dialogAnswered = false;
        return std::exchange(state->m_dialogAnswer, QVariant());
    }
};

QCoro::Task<QVariant> AccountPageState::askDialog(DialogKind kind)
{
    m_pendingDialog = kind;
    m_dialogAnswered = false;
    switch (kind) {
    case PasswordDialog: Q_EMIT passwordDialogRequested(); break;
    case ResetDialog: Q_EMIT resetDialogRequested(); break;
    case DeleteConfirmation: Q_EMIT deleteConfirmationRequested(); break;
    case NoDialog: co_return QVariant();
    }
    co_return co_await DialogAnswer{this};
}

void AccountPageState::answerDialog(DialogKind kind, const QVariant& answer)
{
    if (m_pendingDialog != kind)
        return;
    m_pendingDialog = NoDialog;
    m_dialogAnswer = answer;
    m_dialogAnswered = true;
    if (const std::coroutine_handle<> waiter = std::exchange(m_dialogWaiter, {})) {
        // Queued on this object: a page closed in the meantime never resumes into freed state.
        QMetaObject::invokeMethod(this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

void AccountPageState::answerPasswordDialog(const QVariant& newPassword)
{
    answerDialog(PasswordDialog, newPassword);
}

void AccountPageState::answerResetDialog(const QString& entry)
{
    answerDialog(ResetDialog, entry.trimmed());
}

void AccountPageState::answerDeleteConfirmation(bool confirmed)
{
    answerDialog(DeleteConfirmation, confirmed);
}

// --- avatar ---------------------------------------------------------------------------------

QCoro::Task<> AccountPageState::pickImageTask()
{
    auto* files = PlatformRegistry::instance().get<FileSelectionService>(QString::fromLatin1(service::kFileSelection));
    if (!files) {
        Q_EMIT notify(u"❌ Pictures cannot be picked on this system."_s);
        co_return;
    }
    FileSelectionRequest request{u"Choose a picture"_s, {u"Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"_s}, false};
    auto pick = files->pickFiles(request);
    const FileSelectionResult picked = co_await std::move(pick);
    if (picked.failed()) {
        Q_EMIT notify(u"❌ "_s + picked.error);
        co_return;
    }
    if (picked.cancelled())
        co_return;
    // Read as a picture first: a file that is none is refused here, before anything is uploaded,
    // and a large photo is scaled to the avatar's size while it is decoded.
    QPointer<AccountPageState> self(this);
    const QString file = picked.paths.first();
    pictures::PreparedPicture picture;
    try {
        auto read = pictures::preparePicture(file, pictures::kAvatar);
        picture = co_await std::move(read);
    } catch (const pictures::PictureError& refused) {
        if (self) {
            printLine(u"❌ "_s + refused.text());
            Q_EMIT notify(u"❌ "_s + refused.text());
        }
        co_return;
    }
    if (!self)
        co_return;
    m_pickedAvatarFile = file;
    m_pickedAvatar = picture.bytes;
    rebuild();
    if (signedIn())
        co_await uploadImage();
}

QCoro::Task<> AccountPageState::uploadImage()
{
    const std::optional<cloud::CloudUser> user = currentUser();
    if (m_pickedAvatarFile.isEmpty() || !user) {
        printLine(u"🛑 No image selected or user not signed in."_s);
        co_return;
    }
    try {
        printLine(u"📤 Uploading image for user: "_s + user->uid);
        co_await storage().putBytes(avatarPath(user->uid), m_pickedAvatar, u"image/jpeg"_s);
        printLine(u"✅ Image upload complete."_s);
        const QUrl url = co_await storage().downloadUrl(avatarPath(user->uid));
        printLine(u"🔗 Download URL: "_s + url.toString());
        printLine(u"📝 Updating Firestore user document..."_s);
        const QVariantMap avatar = fields(u"avatar"_s, url.toString());
        co_await documents().update(userPath(user->uid), avatar);
        printLine(u"✅ Firestore user document updated with avatar URL."_s);
        m_uploadedAvatarUrl = url.toString();
        rebuild();
        Q_EMIT profileChanged();
    } catch (const std::exception& error) {
        printLine(u"❌ Error uploading image or updating Firestore: "_s + errorText(error));
        Q_EMIT notify(u"❌ Upload failed: "_s + errorText(error));
    }
}

// --- password -------------------------------------------------------------------------------

QCoro::Task<> AccountPageState::changePasswordTask()
{
    const QVariant answer = co_await askDialog(PasswordDialog);
    if (!answer.isValid() || answer.isNull())
        co_return;
    const QString newPassword = answer.toString();
    if (characterCount(newPassword) < 6)
        co_return;
    try {
        co_await auth().updatePassword(newPassword);
        if (currentUser() && currentUser()->uid == m_sessionUid)
            m_sessionPassword = newPassword;
        co_await rememberChangedPassword(newPassword);
        Q_EMIT notify(u"✅ Password updated"_s);
    } catch (const std::exception& error) {
        printLine(u"❌ Error updating password: "_s + errorText(error));
        Q_EMIT notify(u"❌ "_s + errorText(error));
    }
}

QCoro::Task<> AccountPageState::resetPasswordTask()
{
    const QString entry = (co_await askDialog(ResetDialog)).toString();
    if (entry.isEmpty() || !entry.contains(QLatin1Char('@'))) {
        Q_EMIT notify(u"❌ Enter a valid email"_s);
        co_return;
    }
    try {
        co_await auth().sendPasswordResetEmail(entry);
        Q_EMIT notify(u"📧 Reset email sent. Check your inbox and spam."_s);
    } catch (const std::exception& error) {
        Q_EMIT notify(u"❌ "_s + errorText(error));
    }
}

// --- deletion -------------------------------------------------------------------------------

QCoro::Task<QString> AccountPageState::knownPasswordOfCurrentUser()
{
    const std::optional<cloud::CloudUser> user = currentUser();
    if (!user)
        co_return QString();
    if (user->uid == m_sessionUid && !m_sessionPassword.isEmpty()) {
        const QString password = m_sessionPassword;  // co_return of a member would move it away
        co_return password;
    }
    SettingsStore& prefs = m_prefs ? *m_prefs : settingsStore();
    if (prefs.getString(savedEmailKey()).value_or(QString()).compare(user->email, Qt::CaseInsensitive) != 0)
        co_return QString();
    try {
        co_return (co_await credentialStore().readSecret(credentialKey())).value_or(QString());
    } catch (const std::exception&) {
        co_return QString();
    }
}

QCoro::Task<> AccountPageState::deleteAccountTask()
{
    const std::optional<cloud::CloudUser> user = currentUser();
    if (!user)
        co_return;
    if (!(co_await askDialog(DeleteConfirmation)).toBool())
        co_return;
    setIsLoading(true);
    try {
        // The sign-in must be recent before anything is removed: otherwise the back end would
        // refuse to delete the user only after the data was gone, leaving an account without a
        // document. A password known here signs in afresh; without one (the page was opened
        // after a sign-in or sign-up of this run) the back end tells whether the sign-in is
        // recent enough.
        const QString password = co_await knownPasswordOfCurrentUser();
        if (password.isEmpty())
            co_await auth().checkRecentLogin();
        else
            co_await auth().reauthenticate(password);

        cloud::Query sessionsQuery;
        sessionsQuery.collectionPath = userPath(user->uid) + u"/sessions"_s;
        const QList<cloud::DocumentSnapshot> sessions = co_await documents().query(sessionsQuery);
        for (const cloud::DocumentSnapshot& session : sessions)
            co_await documents().remove(session.path);
        co_await documents().remove(userPath(user->uid));
        try {
            co_await storage().remove(avatarPath(user->uid));
        } catch (const std::exception&) {
            printLine(u"⚠️ Avatar not found or already deleted."_s);
        }
        co_await auth().deleteUser();
        Q_EMIT notify(u"🗑️ Account deleted successfully."_s);
        m_uploadedAvatarUrl.clear();
        m_sessionUid.clear();
        m_sessionPassword.clear();
        Q_EMIT pageReplaceRequested();
    } catch (const std::exception& error) {
        const QString text = errorText(error);
        printLine(u"❌ Error deleting account: "_s + text);
        if (text.contains(u"requires-recent-login"_s))
            Q_EMIT notify(u"⚠️ Please re-login before deleting your account."_s);
        else
            Q_EMIT notify(u"❌ "_s + text);
        setIsLoading(false);
    }
}

// --- logout ---------------------------------------------------------------------------------

QCoro::Task<> AccountPageState::logoutTask()
{
    if (const std::optional<cloud::CloudUser> user = currentUser()) {
        try {
            const QString deviceId = co_await getDeviceId();
            const cloud::DocumentSnapshot document = co_await documents().get(userPath(user->uid));
            if (document.exists && document.data.value(u"activeDeviceId"_s).toString() == deviceId) {
                const QVariantMap clear = fields(u"activeDeviceId"_s, cloud::FieldValue::deleteField());
                co_await documents().update(userPath(user->uid), clear);
                printLine(u"🧹 Cleared active device ID on logout."_s);
            }
        } catch (const std::exception& error) {
            // Signing out locally matters more than the field: the user asked to leave.
            printLine(u"⚠️ Could not clear the active device ID: "_s + errorText(error));
        }
    }
    co_await signOutQuietly();
    m_sessionUid.clear();
    m_sessionPassword.clear();
    rebuild();
}

// --- invokables -----------------------------------------------------------------------------

void AccountPageState::open() { startDetached(loadSavedLogin(), u"loadSavedLogin"_s); }
void AccountPageState::submitForm() { startDetached(submitFormTask(), u"submitForm"_s); }
void AccountPageState::pickImage() { startDetached(pickImageTask(), u"pickImage"_s); }
void AccountPageState::changePassword() { startDetached(changePasswordTask(), u"changePassword"_s); }
void AccountPageState::resetPassword() { startDetached(resetPasswordTask(), u"resetPassword"_s); }
void AccountPageState::deleteAccount() { startDetached(deleteAccountTask(), u"deleteAccount"_s); }
void AccountPageState::logout() { startDetached(logoutTask(), u"logout"_s); }
void AccountPageState::buildProfileView() { startDetached(buildProfileViewTask(), u"buildProfileView"_s); }

}  // namespace gridhawk
