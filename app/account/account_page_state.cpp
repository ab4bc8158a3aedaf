/*
 * Backs the QML account page: a sign-in or sign-up form, a profile view of the signed-in user,
 * avatar picking and upload, password change and reset, account deletion and logout. QML
 * invokables start coroutine tasks on the page. Each task copies what it needs into free functions
 * in the anonymous namespace, which call the cloud auth, documents and storage services found in
 * the PlatformRegistry, and awaits them through whileAlive. Results return to QML through the
 * notify, rebuilt, profileChanged and pageReplaceRequested signals, and dialogs are requested by
 * signals and answered through answerDialog. The one-device rule keeps this machine's id in the
 * user document's activeDeviceId: it is checked and written on sign-in and cleared on logout.
 */
#include "app/account/account_page_state.h"

#include "app/account/account_numbers.h"
#include "app/account/welcome_mail.h"
#include "app/globals.h"
#include "app/pictures/own_storage.h"
#include "app/pictures/picked_picture.h"
#include "app/qml_registration.h"
#include "app/shell/global_snackbar.h"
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
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace gridhawk {

namespace {

// The lambda goes to addQmlRegistration from a namespace-scope initialiser; the bool exists only
// so that call can be made there. FormField is uncreatable from QML, so only buildForm makes
// fields.
const bool registered = addQmlRegistration([] {
    qmlRegisterType<AccountPageState>("Gridhawk", 1, 0, "AccountPageState");
    qmlRegisterUncreatableType<FormField>("Gridhawk", 1, 0, "FormField", u"Made by the page state"_s);
});

// User documents live in this collection under their uid; removeAccount also deletes their
// sessions subcollection.
const QString kUsers = u"users"_s;

QString userPath(const QString& uid)
{
    // For example, uid "abc" gives "users/abc"; every read, update and delete of a user document
    // goes through this.
    return kUsers + QLatin1Char('/') + uid;
}

QString avatarPath(const QString& uid)
{
    // There is one storage object per uid, always named with ".jpg". It is overwritten by each
    // upload, including the default PNG that uploadDefaultOrPickedAvatar sends with an image/png
    // content type.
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
    // Both timestamps are server sentinels, so the back end's clock sets them rather than this
    // machine's. The avatar starts empty until the avatar upload fills it in. agreedToTerms can be
    // written as true because submitFormTask refuses a sign-up without acceptance; the sign-in
    // repair path reaches it with empty names.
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
    // QString::fromStdString reads what() as UTF-8; the resulting text is what notify shows and
    // what deleteAccountTask searches for an error code.
    return QString::fromStdString(error.what());
}

QString defaultLegalNotice()
{
    // Fallback used by legalNotice when the app config has no legal.footerNotice entry.
    return u"© Tallwick LLC. Gridhawk Pro and its logo are trademarks of Tallwick LLC. All rights reserved."_s;
}

QString defaultTermsOfUse()
{
    // Fallback used by termsOfUse when the app config has no legal.termsOfUse entry.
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
    // The fields are built first, so validateForm, saveForm and loadSavedLogin can use
    // m_emailField and the other fields without null checks.
    buildForm();
    // Without a registered cloud auth nothing is connected, and the page never redraws on a
    // sign-in or sign-out made elsewhere.
    if (auto* a = PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth))) {
        // Any sign-in or sign-out, including one made by this page's own tasks, redraws the page.
        connect(a, &cloud::CloudAuth::authStateChanged, this, &AccountPageState::rebuild);
        // Without a mail server the user has to be told where the mail went.
        if (auto* local = qobject_cast<cloud::local::LocalCloudAuth*>(a)) {
            connect(local, &cloud::local::LocalCloudAuth::passwordResetMailWritten, this,
                    [](const QString& mailFile, const QUrl& page) {
                        const QString line = u"📧 Password-reset mail written to %1; its link opens the reset page at %2 "
                                             u"while Gridhawk runs."_s.arg(mailFile, page.toString());
                        // The line goes both to the console and to the log file, so a user of the
                        // local back end can find the mail file.
                        printLine(line);
                        GridhawkLogger::log(line);
                    });
        }
    }
}

// The QTemporaryDir owned through m_previewFolder is deleted here, and by default that removes the
// written avatar previews with it.
AccountPageState::~AccountPageState() = default;

// --- the form -------------------------------------------------------------------------------

void AccountPageState::buildForm()
{
    FieldOptions name;
    // Both name fields share this limit; the phone field gets default options.
    name.maxCharacters = kNameMaxCharacters;
    // Each field's callback copies its text into the matching m_form member when saveForm calls
    // save on that field.
    m_firstNameField = buildField(this, u"First Name"_s, [this](const QString& t) { m_formFirstName = t; }, name);
    m_lastNameField = buildField(this, u"Last Name"_s, [this](const QString& t) { m_formLastName = t; }, name);
    m_phoneField = buildField(this, u"Phone"_s, [this](const QString& t) { m_formPhone = t; });

    FieldOptions email;
    email.keyboard = u"email"_s;
    // Read once at construction, while m_formEmail is still empty; saved values reach the field
    // later through setText in loadSavedLogin.
    email.initialValue = m_formEmail;
    // An empty string means valid. "ab" fails and "a@b" passes: only the presence of '@' is
    // checked, and the back end judges the rest.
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
    // `&=` rather than `&&` makes every field validate and show its own error. With an empty first
    // name and no '@' in the email, both fields are flagged, not only the first.
    bool valid = true;
    // Name and phone count only when signing up; sign-in ignores whatever they hold.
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
    // In sign-in mode the name and phone members keep their old values; a sign-in's Submission
    // never reads them.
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
    // Skipping an unchanged value avoids a redundant signal and rebuild when QML writes the
    // property back.
    if (m_isSignUpMode == signUp)
        return;
    m_isSignUpMode = signUp;
    Q_EMIT isSignUpModeChanged();
    // Which fields are shown and the title both depend on the mode, so the page is redrawn.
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
    // QML re-reads the derived properties on this signal, such as title, signed-in state and
    // avatar source; rebuild stores nothing itself.
    Q_EMIT rebuilt();
}

QString AccountPageState::title() const
{
    QString text;
    // signedIn is asked live, so the title follows the auth state without a stored flag.
    if (signedIn())
        text = u"My Account 🏁🏇"_s;
    else if (m_isSignUpMode)
        text = u"Gridhawk Sign Up 🔒"_s;
    else
        text = u"Gridhawk Sign In 🔐"_s;
    const QString email = supportEmail();
    // With a configured support address the title gets a space and that address appended. A blank
    // or whitespace-only entry adds nothing, because supportEmail trims it.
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
    // No pick means the bundled avatar1.png. After a pick the preview copy is shown, or the picked
    // file itself when writing the preview failed and m_avatarPreview is empty.
    if (m_pickedAvatarFile.isEmpty())
        return assetUrl(u"avatar1.png"_s);
    return QUrl::fromLocalFile(m_avatarPreview.isEmpty() ? m_pickedAvatarFile : m_avatarPreview);
}

QString AccountPageState::writeAvatarPreview(const QByteArray& picture)
{
    // The folder is made lazily on the first preview and made again if it has become invalid.
    if (!m_previewFolder || !m_previewFolder->isValid())
        m_previewFolder = std::make_unique<QTemporaryDir>();
    // The counter gives each pick a new file name, avatar-1.jpg, then avatar-2.jpg, rather than
    // rewriting the file currently shown.
    const QString path = m_previewFolder->filePath(u"avatar-%1.jpg"_s.arg(++m_previewCount));
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and renames it only on commit, so a half-written
    // preview never takes the name. validity is checked again because a freshly made QTemporaryDir
    // can also fail.
    if (!m_previewFolder->isValid() || !out.open(QIODevice::WriteOnly) || out.write(picture) != picture.size()
        || !out.commit()) {
        printLine(u"⚠️ The avatar preview could not be written: "_s + out.errorString());
        // The empty path makes formAvatarSource fall back to the picked file; the upload uses
        // m_pickedAvatar and is not affected.
        return {};
    }
    return path;
}

// --- cloud services -------------------------------------------------------------------------

namespace {
template <typename T>
T& requireService(const char* name)
{
    // The registry is asked on every call, so a service registered after the page was built is
    // still found.
    if (auto* s = PlatformRegistry::instance().get<T>(QString::fromLatin1(name)))
        return *s;
    // This is thrown as a CloudError, so callers report a missing service the same way as any
    // other back-end failure.
    throw cloud::CloudError(u"The cloud back end is not set up (%1)."_s.arg(QLatin1String(name)));
}

cloud::CloudAuth& auth() { return requireService<cloud::CloudAuth>(service::kCloudAuth); }
cloud::CloudDocuments& documents() { return requireService<cloud::CloudDocuments>(service::kCloudDocuments); }
cloud::CloudStorage& storage() { return requireService<cloud::CloudStorage>(service::kCloudStorage); }

std::optional<cloud::CloudUser> currentUser()
{
    // Unlike auth(), this never throws: a missing auth service counts as nobody signed in.
    auto* a = PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
    return a ? a->currentUser() : std::nullopt;
}

// The back-end work below is given copies of what it needs rather than the page: what the user
// started (an account made, a password changed, a login remembered) is carried through even when
// the page closes on the way. The page awaits it through whileAlive and updates itself only
// while it is still there.

QCoro::Task<> signOutQuietly()
{
    // Errors are only printed, so the cleanup paths in signUp and signIn can still rethrow the
    // error that made them sign out.
    try {
        co_await auth().signOut();
    } catch (const std::exception& error) {
        printLine(u"❌ Sign-out failed: "_s + errorText(error));
    }
}

// --- remembered login -----------------------------------------------------------------------

// An older version kept the password in the settings file. It moves to the credential store; the
// settings copy goes in any case, so a missing keyring never keeps it in the clear.
QCoro::Task<> moveLegacyPassword(SettingsStore& prefs, QString password)
{
    try {
        // The password is a by-value parameter because the coroutine frame outlives the caller's
        // argument across this suspension.
        co_await credentialStore().writeSecret(AccountPageState::credentialKey(), password);
    } catch (const std::exception& error) {
        printLine(u"⚠️ Could not move the saved password to the credential store: "_s + errorText(error));
    }
    if (!prefs.remove(AccountPageState::legacyPasswordKey()))
        printLine(u"❌ Could not remove the saved password from the settings: "_s + prefs.lastError());
}

// What a submission of the form works with, copied from the page when it starts.
struct Submission {
    bool signUp = false;
    bool rememberMe = false;
    QString email, password, firstName, lastName, phone;
    QString pickedAvatarFile;
    QByteArray pickedAvatar;  // the picked picture as it is uploaded
    // Non-owning; submitFormTask always sets it, falling back to the global settings store.
    SettingsStore* prefs = nullptr;
};

// Shared between submitFormTask and submit, so it lives as long as whichever of them finishes
// last, even if the page closes first.
struct SubmissionOutcome {
    QString sessionUid;  // the account signed into (or made), once known
    bool turnedAway = false;  // the one-device rule refused the sign-in
};

QCoro::Task<> applyRememberMe(const Submission& form)
{
    // form refers into submit's frame, which stays alive while this coroutine runs.
    SettingsStore& prefs = *form.prefs;
    // A settings write that failed must not be reported as a saved (or cleared) login.
    const auto require = [&prefs](bool written) {
        if (!written)
            throw std::runtime_error((u"Could not save the login settings: "_s + prefs.lastError()).toStdString());
    };
    if (form.rememberMe) {
        // On: the email goes to the settings, the password to the credential store, and the flag
        // is set last. A credential store failure only warns, so later the email returns without a
        // password.
        require(prefs.setString(AccountPageState::savedEmailKey(), form.email));
        try {
            co_await credentialStore().writeSecret(AccountPageState::credentialKey(), form.password);
        } catch (const std::exception& error) {
            printLine(u"⚠️ Password not remembered, the credential store is not available: "_s + errorText(error));
        }
        // The flag is written only after the email, so a failed email write leaves the remembered
        // state as it was.
        require(prefs.setBool(AccountPageState::rememberMeKey(), true));
        printLine(u"💾 Login saved (Remember Me)"_s);
    } else {
        // Off: the saved email, the stored secret and any legacy settings password are cleared
        // before the flag is set to false; only a settings write that fails stops the sequence.
        require(prefs.remove(AccountPageState::savedEmailKey()));
        try {
            co_await credentialStore().removeSecret(AccountPageState::credentialKey());
        } catch (const std::exception& error) {
            printLine(u"⚠️ Could not clear the remembered password: "_s + errorText(error));
        }
        require(prefs.remove(AccountPageState::legacyPasswordKey()));
        require(prefs.setBool(AccountPageState::rememberMeKey(), false));
        printLine(u"🧹 Login cleared (Remember Me unchecked)"_s);
    }
}

// After a password change: a login remembered for this very account gets the new password; with
// Remember Me off nothing is kept, now as before.
QCoro::Task<> rememberChangedPassword(SettingsStore& prefs, QString newPassword)
{
    const std::optional<cloud::CloudUser> user = currentUser();
    // Three checks must all pass: someone is signed in, Remember Me is on, and the saved email
    // matches that user's email after trimming, ignoring case. A saved copy of the same address
    // with a trailing space and other capitals still matches.
    if (!user || !prefs.getBool(AccountPageState::rememberMeKey()).value_or(false)
        || prefs.getString(AccountPageState::savedEmailKey()).value_or(QString()).trimmed().compare(user->email, Qt::CaseInsensitive) != 0)
        co_return;
    try {
        co_await credentialStore().writeSecret(AccountPageState::credentialKey(), newPassword);
        printLine(u"💾 Remembered login updated with the new password"_s);
    } catch (const std::exception& error) {
        printLine(u"⚠️ The remembered password could not be updated, the credential store is not available: "_s
                  + errorText(error));
    }
}

QCoro::Task<> changePasswordEverywhere(SettingsStore& prefs, QString newPassword)
{
    // The back end changes first; if it throws, the stored copy is never touched and the error
    // goes to changePasswordTask.
    co_await auth().updatePassword(newPassword);
    co_await rememberChangedPassword(prefs, newPassword);
}

// --- submit ---------------------------------------------------------------------------------

QCoro::Task<> createUserDocument(QString uid, QString deviceId, QString email, QString firstName, QString lastName,
                                 QString phone)
{
    // The number is reserved before the document is written. Any failure here or after it
    // propagates to signUp, which signs the new user out.
    const QString accountNumber = co_await generateUniqueAccountNumber(documents(), uid);
    const QVariantMap document = userDocument(firstName, lastName, email, phone, accountNumber, deviceId);
    co_await documents().set(userPath(uid), document);
    // The manager lives in this coroutine frame for the whole welcome-mail await.
    QNetworkAccessManager network;
    co_await sendWelcomeEmail(network, welcomeMailUrl(), email);
    printLine(u"✅ Firestore user doc created with account number: "_s + accountNumber);
}

QCoro::Task<> uploadDefaultOrPickedAvatar(const Submission& form, QString uid)
{
    // Every avatar failure is only printed: the account is already usable, with the empty avatar
    // field written at sign-up.
    try {
        if (form.pickedAvatarFile.isEmpty()) {
            printLine(u"🖼 Uploading default avatar..."_s);
            // The bundled default is read from the assets and uploaded as PNG; a picked picture
            // uploads the prepared bytes from pickImageTask as JPEG.
            QFile asset(assetUrl(u"avatar1.png"_s).toLocalFile());
            if (!asset.open(QIODevice::ReadOnly))
                throw cloud::CloudError(u"Cannot read the default avatar: "_s + asset.errorString());
            co_await storage().putBytes(avatarPath(uid), asset.readAll(), u"image/png"_s);
        } else {
            printLine(u"📷 Uploading selected image..."_s);
            co_await storage().putBytes(avatarPath(uid), form.pickedAvatar, u"image/jpeg"_s);
        }
        // Only the document field is updated here, so the profile view picks the picture up on its
        // next read.
        const QUrl url = co_await storage().downloadUrl(avatarPath(uid));
        const QVariantMap avatar = fields(u"avatar"_s, url.toString());
        co_await documents().update(userPath(uid), avatar);
        printLine(u"✅ Avatar uploaded and Firestore updated."_s);
    } catch (const std::exception& error) {
        printLine(u"⚠️ Image upload failed or avatar not found: "_s + errorText(error));
    }
}

QCoro::Task<> signUp(const Submission& form, std::shared_ptr<SubmissionOutcome> outcome)
{
    printLine(u"🆕 Signing up new user: "_s + form.email);
    // The device id is needed for the user document; a machine without one gets no account it
    // could never sign in with.
    const QString deviceId = co_await AccountPageState::getDeviceId();
    // The device id is read before this line, so a machine without one fails before any auth user
    // exists.
    const cloud::CloudUser user = co_await auth().createUser(form.email, form.password);
    // Set as soon as the user exists, so the page records the session even when a later step
    // fails.
    outcome->sessionUid = user.uid;
    printLine(u"✅ Firebase Auth user created: "_s + user.uid);
    // The exception is kept and rethrown after the try, because C++ forbids co_await inside a
    // catch handler and signOutQuietly must be awaited.
    std::exception_ptr failure;
    try {
        co_await createUserDocument(user.uid, deviceId, form.email, form.firstName, form.lastName, form.phone);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Without its document the account cannot hold the one-device rule. Signed out, the
        // next sign-in creates the document.
        co_await signOutQuietly();
        std::rethrow_exception(failure);
    }
    co_await uploadDefaultOrPickedAvatar(form, user.uid);
}

QCoro::Task<> signIn(const Submission& form, std::shared_ptr<SubmissionOutcome> outcome)
{
    printLine(u"🔐 Logging in user: "_s + form.email);
    // A wrong password throws here, before anything else is touched.
    const cloud::CloudUser user = co_await auth().signIn(form.email, form.password);
    printLine(u"✅ Logged in."_s);

    QString deviceId;
    cloud::DocumentSnapshot document;
    std::exception_ptr failure;
    try {
        deviceId = co_await AccountPageState::getDeviceId();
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
    // Only a document whose activeDeviceId holds a value other than this machine's id turns the
    // user away. A missing field (cleared on logout), a null value or the same id lets the sign-in
    // through, and a missing document goes to the repair branch below.
    if (document.exists && active.isValid() && !active.isNull() && active.toString() != deviceId) {
        // sessionUid stays empty, so the page keeps no password for an account it refused.
        outcome->turnedAway = true;
        co_await signOutQuietly();
        co_return;
    }

    outcome->sessionUid = user.uid;
    if (document.exists) {
        // This machine claims the account, and lastSeen gets the server's time.
        QVariantMap seen = fields(u"activeDeviceId"_s, deviceId);
        seen.insert(u"lastSeen"_s, cloud::FieldValue::serverTimestamp());
        co_await documents().update(userPath(user.uid), seen);
    } else {
        // The sign-up made the user but could not write its document; it is made now.
        printLine(u"⚠️ No user document found, creating it for: "_s + user.uid);
        // Only the email is known here, so the recreated document has empty names and phone.
        co_await createUserDocument(user.uid, deviceId, form.email, QString(), QString(), QString());
    }
}

QCoro::Task<> submit(Submission form, std::shared_ptr<SubmissionOutcome> outcome)
{
    // form and outcome are passed by reference into the steps; both live in this frame until they
    // finish.
    if (form.signUp)
        co_await signUp(form, outcome);
    else
        co_await signIn(form, outcome);
    // A refused sign-in changes no remembered login; an exception also skips this, since it leaves
    // submit before this line.
    if (!outcome->turnedAway)
        co_await applyRememberMe(form);
}

// --- avatar, deletion, logout ---------------------------------------------------------------

// The avatar's download address once the picture is stored and the user document names it.
QCoro::Task<QString> uploadAvatar(QString uid, QByteArray picture)
{
    // Errors propagate unchanged to uploadImage, which reports them; unlike the sign-up upload,
    // nothing here is swallowed.
    printLine(u"📤 Uploading image for user: "_s + uid);
    co_await storage().putBytes(avatarPath(uid), picture, u"image/jpeg"_s);
    printLine(u"✅ Image upload complete."_s);
    const QUrl url = co_await storage().downloadUrl(avatarPath(uid));
    printLine(u"🔗 Download URL: "_s + url.toString());
    printLine(u"📝 Updating Firestore user document..."_s);
    const QVariantMap avatar = fields(u"avatar"_s, url.toString());
    // The same path is overwritten, so the download address is fetched again after each upload
    // rather than reused.
    co_await documents().update(userPath(uid), avatar);
    printLine(u"✅ Firestore user document updated with avatar URL."_s);
    co_return url.toString();
}

QCoro::Task<> removeAccount(cloud::CloudUser user, QString password)
{
    // The sign-in must be recent before anything is removed: otherwise the back end would refuse
    // to delete the user only after the data was gone, leaving an account without a document. A
    // password known here signs in afresh; without one (the page was opened after a sign-in or
    // sign-up of this run) the back end tells whether the sign-in is recent enough.
    if (password.isEmpty())
        co_await auth().checkRecentLogin();
    else
        co_await auth().reauthenticate(password);

    // The query names only the collection path, and each returned session is removed one by one
    // before the user document itself.
    cloud::Query sessionsQuery;
    sessionsQuery.collectionPath = userPath(user.uid) + u"/sessions"_s;
    const QList<cloud::DocumentSnapshot> sessions = co_await documents().query(sessionsQuery);
    for (const cloud::DocumentSnapshot& session : sessions)
        co_await documents().remove(session.path);
    co_await documents().remove(userPath(user.uid));
    try {
        // A missing avatar is tolerated, so an account whose upload failed can still be deleted.
        co_await storage().remove(avatarPath(user.uid));
    } catch (const std::exception&) {
        printLine(u"⚠️ Avatar not found or already deleted."_s);
    }
    // The auth user goes last, so every earlier step still runs as the signed-in user.
    co_await auth().deleteUser();
}

// Signing out locally matters more than the device field: the user asked to leave.
QCoro::Task<> signOutOfThisDevice()
{
    // Signed out already means there is nothing to clear, and only the sign-out below runs.
    if (const std::optional<cloud::CloudUser> user = currentUser()) {
        try {
            const QString deviceId = co_await AccountPageState::getDeviceId();
            const cloud::DocumentSnapshot document = co_await documents().get(userPath(user->uid));
            // The field is cleared only when it names this machine, so signing out here never
            // frees a claim held by another machine.
            if (document.exists && document.data.value(u"activeDeviceId"_s).toString() == deviceId) {
                const QVariantMap clear = fields(u"activeDeviceId"_s, cloud::FieldValue::deleteField());
                co_await documents().update(userPath(user->uid), clear);
                printLine(u"🧹 Cleared active device ID on logout."_s);
            }
        } catch (const std::exception& error) {
            // Failures are printed and the local sign-out still happens.
            printLine(u"⚠️ Could not clear the active device ID: "_s + errorText(error));
        }
    }
    co_await signOutQuietly();
}

}  // namespace

bool AccountPageState::signedIn() const
{
    // Asked live on each call; nothing caches the signed-in state.
    return currentUser().has_value();
}

QCoro::Task<QString> AccountPageState::getDeviceId()
{
    // The synchronous device id is wrapped in a task so every caller awaits it the same way.
    co_return deviceIdSource().deviceId();
}

QCoro::Task<> AccountPageState::loadSavedLogin()
{
    SettingsStore& prefs = settingsStore();
    // Kept for later tasks, which fall back to settingsStore() only when open() has not run yet.
    m_prefs = &prefs;
    QString password;
    // A legacy settings password is used for this form and moved into the credential store;
    // otherwise the credential store is read, and an absent or unreadable secret gives an empty
    // password.
    if (const std::optional<QString> legacy = prefs.getString(legacyPasswordKey())) {
        password = *legacy;
        co_await whileAlive(this, moveLegacyPassword(prefs, *legacy));
    } else {
        try {
            password = (co_await whileAlive(this, credentialStore().readSecret(credentialKey()))).value_or(QString());
        } catch (const std::exception& error) {
            printLine(u"⚠️ Credential store not available, no remembered password: "_s + errorText(error));
        }
    }
    m_formEmail = prefs.getString(savedEmailKey()).value_or(QString());
    m_formPassword = password;
    // setText pushes the values into the fields; the members alone would not change what QML
    // shows.
    m_emailField->setText(m_formEmail);
    m_passwordField->setText(m_formPassword);
    // Remember Me defaults to off when the settings have no entry.
    setRememberMe(prefs.getBool(rememberMeKey()).value_or(false));
    rebuild();
}

QCoro::Task<> AccountPageState::submitFormTask()
{
    // One account per form: a second click while the first submission runs, or after it signed
    // the user in (the form is on its way out), submits nothing.
    if (m_isLoading || signedIn())
        co_return;
    // Field errors are shown before the terms check, so a form that is both invalid and unaccepted
    // shows its field errors first.
    if (!validateForm()) {
        printLine(u"⚠️ Form is not valid."_s);
        co_return;
    }
    if (m_isSignUpMode && !m_termsAccepted) {
        setIsLoading(false);
        Q_EMIT notify(u"⚠️ You must agree to the Terms & Privacy Policy."_s);
        co_return;
    }
    // Copies the field texts into the m_form members that the Submission is built from.
    saveForm();
    setIsLoading(true);
    printLine(u"🚀 Starting form submission..."_s);
    Submission form;
    form.signUp = m_isSignUpMode;
    form.rememberMe = m_rememberMe;
    form.email = m_formEmail;
    form.password = m_formPassword;
    form.firstName = m_formFirstName;
    form.lastName = m_formLastName;
    form.phone = m_formPhone;
    form.pickedAvatarFile = m_pickedAvatarFile;
    form.pickedAvatar = m_pickedAvatar;
    // open() may not have run yet, so there may be no cached store.
    form.prefs = m_prefs ? m_prefs : &settingsStore();
    // Kept aside because form is moved into submit and cannot be read after the await.
    const bool signingUp = form.signUp;
    const QString password = form.password;
    const auto outcome = std::make_shared<SubmissionOutcome>();
    std::optional<QString> failure;
    try {
        co_await whileAlive(this, submit(std::move(form), outcome));
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // Recorded even when the submission failed, for example after a sign-up whose document failed.
    // knownPasswordOfCurrentUser later uses this password for the re-sign-in that deletion needs.
    if (!outcome->sessionUid.isEmpty()) {
        m_sessionUid = outcome->sessionUid;
        m_sessionPassword = password;
    }
    if (failure) {
        const QString text = *failure;
        setIsLoading(false);
        printLine(u"❌ Firebase Error in submitForm: "_s + text);
        Q_EMIT notify(u"❌ "_s + text);
        rebuild();
        co_return;
    }
    // A refused sign-in leaves the form filled in, so the user can try again later.
    if (outcome->turnedAway) {
        setIsLoading(false);
        Q_EMIT notify(u"⚠️ This account is already logged in on another device."_s);
        rebuild();
        co_return;
    }
    // The pick is cleared only on success, so a failed sign-up keeps the chosen picture for the
    // retry.
    m_pickedAvatarFile.clear();
    m_pickedAvatar.clear();
    setIsLoading(false);
    Q_EMIT notify(signingUp ? u"🎉 Account created!"_s : u"✅ Logged in!"_s);
    rebuild();
    // Loads the profile of the account just signed into.
    buildProfileView();
}

// --- profile --------------------------------------------------------------------------------

QCoro::Task<> AccountPageState::buildProfileViewTask()
{
    const std::optional<cloud::CloudUser> user = currentUser();
    if (!user)
        co_return;
    // Each call takes a new generation, and only the latest read may write the profile. If reads 1
    // and 2 overlap and read 1 finishes last, its result is dropped.
    const quint64 generation = ++m_profileGeneration;
    // When the user changes, the old user's data is cleared at once, so it is not shown while the
    // new read is pending.
    if (m_profileUid != user->uid) {
        m_profileUid = user->uid;
        m_profileLoaded = false;
        m_profile.clear();
        Q_EMIT profileChanged();
    }
    cloud::DocumentSnapshot document;
    try {
        document = co_await whileAlive(this, documents().get(userPath(user->uid)));
    } catch (const std::exception& error) {
        // The spinner stays until the next redraw reads again.
        printLine(u"⚠️ Could not read the profile: "_s + errorText(error));
        co_return;
    }
    // A newer call started meanwhile, so this result is stale and is dropped.
    if (generation != m_profileGeneration)
        co_return;
    m_profileLoaded = true;
    // A missing document still counts as loaded, with an empty profile.
    m_profile = document.exists ? document.data : QVariantMap();
    Q_EMIT profileChanged();
}

QString AccountPageState::profileName() const
{
    // With a missing last name the result is the first name and a trailing space; with both
    // missing it is a single space.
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
    // An upload made in this session wins over the stored field until deletion clears it.
    if (!m_uploadedAvatarUrl.isEmpty())
        return m_uploadedAvatarUrl;
    return storedAvatar();
}

bool AccountPageState::profileShowsPersonIcon() const
{
    // Depends only on the stored field, not on an address uploaded in this session.
    return storedAvatar().isEmpty();
}

// The stored address may have been written past the form: it is shown only from the back end's
// own files, else as no picture.
QString AccountPageState::storedAvatar() const
{
    const QVariant avatar = m_profile.value(u"avatar"_s);
    // A missing, null or non-text value shows no picture.
    if (avatar.typeId() != QMetaType::QString)
        return {};
    return pictures::OwnStorage::configured().pictureOr(avatar.toString());
}

// --- dialogs --------------------------------------------------------------------------------

// Suspends until the dialog asked for is answered. The answer resumes the waiting operation from
// the event loop, never from inside the QML handler that gave it.
struct AccountPageState::DialogAnswer {
    // The page whose dialog state this awaiter reads and resets; it must outlive the suspension,
    // which the queued resume in answerDialog relies on.
    AccountPageState* state;
    // Answered already (from inside the request signal): no need to wait.
    bool await_ready() const noexcept { return state->m_dialogAnswered; }
    // The handle is parked for answerDialog to resume; only one waiter is held at a time.
    void await_suspend(std::coroutine_handle<> waiter) noexcept { state->m_dialogWaiter = waiter; }
    QVariant await_resume()
    {
        // Taking the answer leaves m_dialogAnswer empty for the next dialog.
        state->m_dialogAnswered = false;
        return std::exchange(state->m_dialogAnswer, QVariant());
    }
};

QCoro::Task<QVariant> AccountPageState::askDialog(DialogKind kind)
{
    m_pendingDialog = kind;
    // Cleared before the signal, so an answer given synchronously inside the QML handler sets it
    // again and await_ready skips the suspension.
    m_dialogAnswered = false;
    switch (kind) {
    case PasswordDialog: Q_EMIT passwordDialogRequested(); break;
    case ResetDialog: Q_EMIT resetDialogRequested(); break;
    case DeleteConfirmation: Q_EMIT deleteConfirmationRequested(); break;
    // NoDialog asks for nothing and gives an invalid variant at once.
    case NoDialog: co_return QVariant();
    }
    co_return co_await DialogAnswer{this};
}

void AccountPageState::answerDialog(DialogKind kind, const QVariant& answer)
{
    // An answer for a dialog not pending is dropped. A second click on OK after the first answer
    // finds NoDialog and does nothing.
    if (m_pendingDialog != kind)
        return;
    m_pendingDialog = NoDialog;
    m_dialogAnswer = answer;
    m_dialogAnswered = true;
    // Exchanging clears the stored handle, so the waiter is resumed at most once.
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
    // Trimmed here, so resetPasswordTask checks and sends the address without surrounding spaces.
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
    // A platform without a file selection service tells the user rather than failing silently.
    if (!files) {
        Q_EMIT notify(u"❌ Pictures cannot be picked on this system."_s);
        co_return;
    }
    FileSelectionRequest request{u"Choose a picture"_s, {u"Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"_s}, false};
    auto pick = files->pickFiles(request);
    const FileSelectionResult picked = co_await whileAlive(this, std::move(pick));
    if (picked.failed()) {
        Q_EMIT notify(u"❌ "_s + picked.error);
        co_return;
    }
    if (picked.cancelled())
        co_return;
    // Read as a picture first: a file that is none is refused here, before anything is uploaded,
    // and a large photo is scaled to the avatar's size while it is decoded.
    const QString file = picked.paths.first();
    pictures::PreparedPicture picture;
    try {
        auto read = pictures::preparePicture(file, pictures::kAvatar);
        picture = co_await whileAlive(this, std::move(read));
    } catch (const pictures::PictureError& refused) {
        printLine(u"❌ "_s + refused.text());
        Q_EMIT notify(u"❌ "_s + refused.text());
        co_return;
    }
    m_pickedAvatarFile = file;
    // The prepared bytes, not the original file, are what is uploaded, both now and at sign-up.
    m_pickedAvatar = picture.bytes;
    // The previous preview file is removed before a new one is written, so the folder holds one
    // current preview.
    if (!m_avatarPreview.isEmpty())
        QFile::remove(m_avatarPreview);
    m_avatarPreview = writeAvatarPreview(picture.bytes);
    rebuild();
    // Signed in, the picture is uploaded right away; signed out, it waits for the sign-up to
    // upload it.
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
        // The result is stored only after the upload and document update both succeed.
        m_uploadedAvatarUrl = co_await whileAlive(this, uploadAvatar(user->uid, m_pickedAvatar));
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
    // One change at a time: a click while the dialog is open would ask again over it (only the
    // last dialog's answer is heard), and one while the new password is on its way would change
    // it a second time.
    if (m_pendingDialog != NoDialog || m_updatingPassword)
        co_return;
    const QVariant answer = co_await askDialog(PasswordDialog);
    // A cancelled dialog gives an invalid or null answer and ends quietly.
    if (!answer.isValid() || answer.isNull())
        co_return;
    const QString newPassword = answer.toString();
    // Fewer than six code points is ignored without a message. Code points are counted, so an
    // emoji counts as one character rather than two UTF-16 units.
    if (codePointCount(newPassword) < 6)
        co_return;
    // The flag is set only after the dialog, so the guard above blocks a second change while this
    // one is in flight.
    m_updatingPassword = true;
    try {
        co_await whileAlive(this, changePasswordEverywhere(m_prefs ? *m_prefs : settingsStore(), newPassword));
        // The remembered session password follows the change only if the same account from this
        // run is still signed in.
        if (currentUser() && currentUser()->uid == m_sessionUid)
            m_sessionPassword = newPassword;
        Q_EMIT notify(u"✅ Password updated"_s);
    } catch (const std::exception& error) {
        printLine(u"❌ Error updating password: "_s + errorText(error));
        Q_EMIT notify(u"❌ "_s + errorText(error));
    }
    // Reached on success and on any std::exception, so the guard above is lifted in both cases.
    m_updatingPassword = false;
}

QCoro::Task<> AccountPageState::resetPasswordTask()
{
    // A cancelled dialog gives an invalid variant, which becomes an empty string and gets the
    // invalid-email message.
    const QString entry = (co_await askDialog(ResetDialog)).toString();
    if (entry.isEmpty() || !entry.contains(QLatin1Char('@'))) {
        Q_EMIT notify(u"❌ Enter a valid email"_s);
        co_return;
    }
    try {
        co_await whileAlive(this, auth().sendPasswordResetEmail(entry));
        Q_EMIT notify(u"📧 Reset email sent. Check your inbox and spam."_s);
    } catch (const std::exception& error) {
        Q_EMIT notify(u"❌ "_s + errorText(error));
    }
}

// --- deletion -------------------------------------------------------------------------------

QCoro::Task<QString> AccountPageState::knownPasswordOfCurrentUser()
{
    // Tried in order: the password of this run's sign-in or sign-up, then the remembered password
    // if the saved email is this user's. Otherwise the result is empty, and removeAccount falls
    // back to checkRecentLogin.
    const std::optional<cloud::CloudUser> user = currentUser();
    if (!user)
        co_return QString();
    if (user->uid == m_sessionUid && !m_sessionPassword.isEmpty()) {
        const QString password = m_sessionPassword;  // co_return of a member would move it away
        co_return password;
    }
    SettingsStore& prefs = m_prefs ? *m_prefs : settingsStore();
    // A login remembered for another account must not be used for this one.
    if (prefs.getString(savedEmailKey()).value_or(QString()).compare(user->email, Qt::CaseInsensitive) != 0)
        co_return QString();
    try {
        co_return (co_await credentialStore().readSecret(credentialKey())).value_or(QString());
    } catch (const std::exception&) {
        // An unreadable credential store gives an empty password, not an error.
        co_return QString();
    }
}

QCoro::Task<> AccountPageState::deleteAccountTask()
{
    const std::optional<cloud::CloudUser> user = currentUser();
    if (!user)
        co_return;
    // A cancelled dialog becomes an invalid variant, and toBool makes it false.
    if (!(co_await askDialog(DeleteConfirmation)).toBool())
        co_return;
    // Loading stays on after success, because the page is replaced; only the error path turns it
    // off.
    setIsLoading(true);
    try {
        const QString password = co_await whileAlive(this, knownPasswordOfCurrentUser());
        // Once started, the removal runs to its end even if the page closes: half an account is
        // worse than none.
        co_await whileAlive(this, removeAccount(*user, password));
        // The page is replaced right after this: its own bar would go with it unread.
        showGlobalSnackbar(u"🗑️ Account deleted successfully."_s, QColor(0x32, 0x32, 0x32));
        // The session password and uploaded address are cleared, so nothing from the deleted
        // account is shown or reused.
        m_uploadedAvatarUrl.clear();
        m_sessionUid.clear();
        m_sessionPassword.clear();
        Q_EMIT pageReplaceRequested();
    } catch (const std::exception& error) {
        const QString text = errorText(error);
        printLine(u"❌ Error deleting account: "_s + text);
        // The back end's error code is matched in the text, and the user is asked to sign in again
        // rather than shown the raw error.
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
    // Session credentials are cleared afterwards, so a later deletion in this run cannot reuse the
    // password of a signed-out session.
    co_await whileAlive(this, signOutOfThisDevice());
    m_sessionUid.clear();
    m_sessionPassword.clear();
    rebuild();
}

// --- invokables -----------------------------------------------------------------------------

void AccountPageState::open() { startDetached(loadSavedLogin(), u"loadSavedLogin"_s); }
// Each invokable passes its coroutine to startDetached with a label naming it; the work itself
// happens in the task method of the same name.
void AccountPageState::submitForm() { startDetached(submitFormTask(), u"submitForm"_s); }
void AccountPageState::pickImage() { startDetached(pickImageTask(), u"pickImage"_s); }
void AccountPageState::changePassword() { startDetached(changePasswordTask(), u"changePassword"_s); }
void AccountPageState::resetPassword() { startDetached(resetPasswordTask(), u"resetPassword"_s); }
void AccountPageState::deleteAccount() { startDetached(deleteAccountTask(), u"deleteAccount"_s); }
void AccountPageState::logout() { startDetached(logoutTask(), u"logout"_s); }
void AccountPageState::buildProfileView() { startDetached(buildProfileViewTask(), u"buildProfileView"_s); }

}  // namespace gridhawk
