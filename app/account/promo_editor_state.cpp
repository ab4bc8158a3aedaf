/*
 * Holds the promo editor dialog's state and runs its cloud work: loading the signed-in user's
 * profile into the telemetry page, saving the editor's texts and switches, and uploading or
 * removing the avatar and banner. The editor keeps its own copies of the texts and switches,
 * filled from the page's copies by fillFromPage, while the image addresses are read live from the
 * page. Each cloud operation runs as a detached coroutine, sets busy for its length, and after a
 * successful write reloads the page from the cloud through loadPromoData. QPointer guards are
 * re-checked after each suspension because the editor or page can be destroyed while a request is
 * pending.
 */
#include "app/account/promo_editor_state.h"

#include "app/pictures/picked_picture.h"
#include "app/qml_registration.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/cloud/cloud.h"
#include "platform/core/async.h"
#include "platform/core/console.h"
#include "platform/files/file_selection.h"
#include "platform/registry/platform_registry.h"

#include <QQmlEngine>

namespace gridhawk {

namespace {

// Runs with the other QML registrations; besides the type, it installs the page hook, so a
// telemetry page can ask for its promo data without depending on this class.
const bool registered = addQmlRegistration([] {
    qmlRegisterType<PromoEditorState>("Gridhawk", 1, 0, "PromoEditorState");
    telemetryPageHooks().loadPromoData = [](TelemetryPageState& page) {
        // The page is passed as a QPointer so loadPromoData can tell, after its read, whether the
        // page still exists.
        startDetached(loadPromoData(QPointer<TelemetryPageState>(&page)), QStringLiteral("promo load"));
    };
});

template <typename T>
T* platformService(const char* name)
{
    // Callers treat a null result as the service being absent and stop quietly.
    return PlatformRegistry::instance().get<T>(QString::fromLatin1(name));
}

std::optional<cloud::CloudUser> signedInUser()
{
    auto* auth = platformService<cloud::CloudAuth>(service::kCloudAuth);
    // No auth service counts the same as nobody signed in.
    return auth ? auth->currentUser() : std::nullopt;
}

QString userPath(const QString& uid)
{
    return QStringLiteral("users/") + uid;
}

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Braced lists stay out of co_await expressions: GCC 12 cannot keep them across a suspension.
QVariantMap oneField(const QString& key, const QVariant& value)
{
    QVariantMap map;
    map.insert(key, value);
    return map;
}

// Copies all fifteen profile values, avatar and banner included, and calls rebuild once after the
// last assignment.
void applyToPage(TelemetryPageState& page, const promo::PromoProfile& p)
{
    page.promoTitle = p.title;
    page.promoDescription = p.description;
    page.promoLink = p.link;
    page.promoAvatar = p.avatar;
    page.promoBanner = p.banner;
    page.promoYoutube = p.youtube;
    page.promoTwitch = p.twitch;
    page.promoFacebook = p.facebook;
    page.promoInstagram = p.instagram;
    page.promoDiscord = p.discord;
    page.showYouTube = p.showYouTube;
    page.showTwitch = p.showTwitch;
    page.showFacebook = p.showFacebook;
    page.showInstagram = p.showInstagram;
    page.showDiscord = p.showDiscord;
    page.rebuild();
}

}  // namespace

// A missing user or documents service ends the load without output; only a thrown read is printed.
QCoro::Task<> loadPromoData(QPointer<TelemetryPageState> page)
{
    const std::optional<cloud::CloudUser> user = signedInUser();
    auto* documents = platformService<cloud::CloudDocuments>(service::kCloudDocuments);
    if (!user || !documents)
        co_return;
    try {
        const cloud::DocumentSnapshot snapshot = co_await documents->get(userPath(user->uid));
        // The page may have been destroyed during the read; a missing document leaves the page's
        // current values untouched.
        if (!page || !snapshot.exists)
            co_return;
        applyToPage(*page, promo::fromDocument(snapshot.data));
    } catch (const std::exception& error) {
        printLine(QStringLiteral("⚠️ Promo profile could not be loaded: ") + errorText(error));
    }
}

PromoEditorState::PromoEditorState(QObject* parent) : QObject(parent) {}

// The same page returns early with no signals; the old connection is dropped first so a previous
// page no longer drives imagesChanged.
void PromoEditorState::setPageState(TelemetryPageState* page)
{
    if (page == m_page)
        return;
    disconnect(m_pageConnection);
    m_page = page;
    if (page)
        m_pageConnection = connect(page, &TelemetryPageState::stateChanged, this, &PromoEditorState::imagesChanged);
    Q_EMIT pageStateChanged();
    Q_EMIT imagesChanged();
}

// Empty when no page is set.
QString PromoEditorState::avatarUrl() const
{
    return m_page ? m_page->promoAvatar : QString();
}

QString PromoEditorState::bannerUrl() const
{
    return m_page ? m_page->promoBanner : QString();
}

// Avatar and banner stay null here: the editor holds no copies of them, and saveUpdate does not
// write them.
promo::PromoProfile PromoEditorState::editorValues() const
{
    promo::PromoProfile p;
    p.title = m_title;
    p.description = m_description;
    p.link = m_link;
    p.youtube = m_youtube;
    p.twitch = m_twitch;
    p.facebook = m_facebook;
    p.instagram = m_instagram;
    p.discord = m_discord;
    p.showYouTube = m_showYouTube;
    p.showTwitch = m_showTwitch;
    p.showFacebook = m_showFacebook;
    p.showInstagram = m_showInstagram;
    p.showDiscord = m_showDiscord;
    return p;
}

// One fieldsChanged covers all thirteen values; the avatar and banner in `p` are ignored.
void PromoEditorState::setEditorValues(const promo::PromoProfile& p)
{
    m_title = p.title;
    m_description = p.description;
    m_link = p.link;
    m_youtube = p.youtube;
    m_twitch = p.twitch;
    m_facebook = p.facebook;
    m_instagram = p.instagram;
    m_discord = p.discord;
    m_showYouTube = p.showYouTube;
    m_showTwitch = p.showTwitch;
    m_showFacebook = p.showFacebook;
    m_showInstagram = p.showInstagram;
    m_showDiscord = p.showDiscord;
    Q_EMIT fieldsChanged();
}

// Sign-in is checked only when opening; each save or upload checks it again at its own start.
void PromoEditorState::editPromo()
{
    if (!signedInUser()) {
        Q_EMIT noticeRequested(QStringLiteral("You must be signed in to edit your promo."), 4000);
        return;
    }
    fillFromPage();
    Q_EMIT openRequested();
}

void PromoEditorState::fillFromPage()
{
    // With no page, the editor is filled with the struct defaults: null texts and every switch on.
    promo::PromoProfile p;
    if (m_page) {
        const TelemetryPageState& s = *m_page;
        // This braced list follows PromoProfile's declaration order; reordering the struct's
        // members would silently put values into the wrong fields.
        p = {s.promoTitle,   s.promoDescription, s.promoLink,      s.promoAvatar,    s.promoBanner,
             s.promoYoutube, s.promoTwitch,      s.promoFacebook,  s.promoInstagram, s.promoDiscord,
             s.showYouTube,  s.showTwitch,       s.showFacebook,   s.showInstagram,  s.showDiscord};
    }
    setEditorValues(p);
}

QString PromoEditorState::limitDescription(const QString& text)
{
    // For example, "a\nb\nc\nd" becomes "a\nb\nc", and a single-line text keeps its first 120
    // characters.
    return promo::limitText(text, promo::kDescriptionMax, promo::kDescriptionLines);
}

void PromoEditorState::setBusy(bool busy)
{
    // Emits busyChanged only on a real change.
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

QCoro::Task<> PromoEditorState::saveTask()
{
    const std::optional<cloud::CloudUser> user = signedInUser();
    auto* documents = platformService<cloud::CloudDocuments>(service::kCloudDocuments);
    // A running save, upload or removal makes a second request a no-op rather than queueing it.
    if (!user || !documents || m_busy)
        co_return;
    QPointer<PromoEditorState> self(this);
    setBusy(true);
    try {
        const QVariantMap update = promo::saveUpdate(editorValues());
        co_await documents->update(userPath(user->uid), update);
    } catch (const std::exception& error) {
        failed(self, QStringLiteral("❌ Promo profile not saved: "), error);
        co_return;
    }
    // After the await the editor may be gone; m_busy and the signals are touched only when it
    // still exists.
    if (!self)
        co_return;
    setBusy(false);
    Q_EMIT closeRequested();
    // Reloads from the cloud so the page shows the trimmed, limited values that were written
    // rather than the editor's raw text.
    startDetached(loadPromoData(m_page), QStringLiteral("promo load"));
}

QCoro::Task<> PromoEditorState::uploadImageToFirestore(QString kind, QString file)
{
    const std::optional<promo::ImageKind> which = promo::imageKind(kind);
    const std::optional<cloud::CloudUser> user = signedInUser();
    auto* documents = platformService<cloud::CloudDocuments>(service::kCloudDocuments);
    auto* storage = platformService<cloud::CloudStorage>(service::kCloudStorage);
    if (!which || file.isEmpty() || !user || !documents || !storage)
        co_return;
    QPointer<PromoEditorState> self(this);
    // Copied before any await so the reload at the end still reaches the page even if the editor
    // is destroyed meanwhile.
    QPointer<TelemetryPageState> page = m_page;
    // The path depends only on kind and user, so a new upload replaces the previous file at the
    // same address.
    const QString path = promo::imageStoragePath(*which, user->uid);
    setBusy(true);
    try {
        // A still picture is stored as a JPEG; an animated GIF as picked, with its frames, under
        // the same ".jpg" name.
        QCoro::Task<pictures::PreparedPicture> read = pictures::preparePicture(
            file, *which == promo::ImageKind::Avatar ? pictures::kPromoAvatar : pictures::kPromoBanner);
        const pictures::PreparedPicture picture = co_await std::move(read);
        co_await storage->putBytes(path, picture.bytes, picture.contentType);
        // The download address is requested only after the bytes are stored, and the document is
        // updated only with that address.
        const QUrl url = co_await storage->downloadUrl(path);
        const QVariantMap update = oneField(promo::imageField(*which), url.toString());
        co_await documents->update(userPath(user->uid), update);
    } catch (const pictures::PictureError& refused) {
        failed(self, QStringLiteral("❌ Promo image not uploaded: "), refused);
        // Reached through self because `this` may have been destroyed during the picture
        // preparation.
        if (self)
            Q_EMIT self->noticeRequested(QStringLiteral("❌ ") + refused.text(), 4000);
        co_return;
    } catch (const std::exception& error) {
        failed(self, QStringLiteral("❌ Promo image not uploaded: "), error);
        co_return;
    }
    if (self)
        self->setBusy(false);
    // Runs even when the editor is gone, using the page captured at the start.
    startDetached(loadPromoData(page), QStringLiteral("promo load"));
}

QCoro::Task<> PromoEditorState::removeImageTask(QString kind)
{
    const std::optional<promo::ImageKind> which = promo::imageKind(kind);
    const std::optional<cloud::CloudUser> user = signedInUser();
    auto* documents = platformService<cloud::CloudDocuments>(service::kCloudDocuments);
    auto* storage = platformService<cloud::CloudStorage>(service::kCloudStorage);
    if (!which || !user || !documents || !storage)
        co_return;
    QPointer<PromoEditorState> self(this);
    const QString path = promo::imageStoragePath(*which, user->uid);
    setBusy(true);
    try {
        // The file goes first: a removed image must not stay public at its address. One that is
        // already gone is what we want.
        try {
            co_await storage->remove(path);
        } catch (const cloud::CloudError& error) {
            // Only an error whose text begins with "object-not-found" is swallowed; every other
            // storage error goes to the outer handler and the document keeps its field.
            if (!error.text().startsWith(QLatin1String("object-not-found")))
                throw;
        }
        // deleteField removes the field from the document instead of storing an empty address.
        const QVariantMap update = oneField(promo::imageField(*which), cloud::FieldValue::deleteField());
        co_await documents->update(userPath(user->uid), update);
    } catch (const std::exception& error) {
        failed(self, QStringLiteral("❌ Promo image not removed: "), error);
        co_return;
    }
    if (!self)
        co_return;
    setBusy(false);
    // The page's copy is cleared locally instead of by a reload, and rebuild makes the page take
    // the change.
    if (m_page) {
        (*which == promo::ImageKind::Avatar ? m_page->promoAvatar : m_page->promoBanner) = QString();
        m_page->rebuild();
    }
    // Typed but unsaved texts are dropped: the editor opens again from the page's copies.
    fillFromPage();
    Q_EMIT reopenRequested();
}

// Static and given a QPointer so it can run after the editor was destroyed: the message is always
// printed, busy is cleared only on a live editor.
void PromoEditorState::failed(QPointer<PromoEditorState> self, const QString& what, const std::exception& error)
{
    printLine(what + errorText(error));
    if (self)
        self->setBusy(false);
}

void PromoEditorState::save()
{
    // Runs the save without waiting for it; the label names the task in startDetached.
    startDetached(saveTask(), QStringLiteral("promo save"));
}

QCoro::Task<> PromoEditorState::pickImageTask(QString kind)
{
    // An unknown kind is ignored before any dialog is shown.
    if (!promo::imageKind(kind))
        co_return;
    auto* files = platformService<FileSelectionService>(service::kFileSelection);
    if (!files) {
        Q_EMIT noticeRequested(QStringLiteral("❌ Pictures cannot be picked on this system."), 4000);
        co_return;
    }
    QPointer<PromoEditorState> self(this);
    auto pick = files->pickFiles({QStringLiteral("Choose an image"), {QStringLiteral("Images (*.jpg *.jpeg *.png *.gif)")}, false});
    const FileSelectionResult picked = co_await std::move(pick);
    // A cancelled pick ends silently, as does one whose editor was destroyed while the dialog was
    // open.
    if (!self || picked.cancelled())
        co_return;
    if (picked.failed()) {
        Q_EMIT self->noticeRequested(QStringLiteral("❌ ") + picked.error, 4000);
        co_return;
    }
    // Only the first picked path is used; the upload reports its own failures, so nothing is
    // caught here.
    co_await self->uploadImageToFirestore(kind, picked.paths.first());
}

void PromoEditorState::uploadImage(const QString& kind)
{
    startDetached(pickImageTask(kind), QStringLiteral("promo image upload"));
}

void PromoEditorState::removeImage(const QString& kind)
{
    startDetached(removeImageTask(kind), QStringLiteral("promo image removal"));
}

}  // namespace gridhawk
