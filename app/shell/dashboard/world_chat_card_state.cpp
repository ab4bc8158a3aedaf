/*
 * Drives the dashboard's world chat card for QML. It keeps a live query of the newest messages and
 * turns each result list into rows of WorldChatMessageModel. For each author in the list it keeps
 * one live user-document stream, whose avatar updates that author's rows. start follows the
 * signed-in user and opens the list, and refresh reopens the list. The input controls run as
 * detached coroutines that share a single composing slot, so only one message from the input row
 * is in flight. A busy counter covers sends and uploads, a short-lived notice reports failures,
 * and each GIF search carries a generation number so only the latest answer is shown.
 */
#include "app/shell/dashboard/world_chat_card_state.h"

#include "app/globals.h"
#include "app/pictures/picked_picture.h"
#include "app/qml_registration.h"
#include "app/shell/dashboard/dashboard_navigation.h"
#include "app/shell/navigator.h"
#include "platform/core/app_config.h"
#include "platform/core/async.h"
#include "platform/core/clock.h"
#include "platform/core/text_length.h"
#include "platform/files/file_selection.h"
#include "platform/launcher/url_launcher.h"
#include "platform/registry/platform_registry.h"

#include <QFileInfo>
#include <QQmlEngine>

namespace gridhawk {

namespace {

// Handed to addQmlRegistration during static initialization; the bool exists only to force the
// call to run.
const bool registered = addQmlRegistration([] {
    qmlRegisterType<WorldChatCardState>("Gridhawk", 1, 0, "WorldChatCardState");
});

const QString kSignInFirst = QStringLiteral("❌ Sign in to send messages.");
const QString kAttachmentLimit = QStringLiteral("Attachments can be at most 10 MB.");

// Looks up a service by name in the platform registry; every caller treats null as the service not
// being available.
template <typename T>
T* platformService(const char* name)
{
    return PlatformRegistry::instance().get<T>(QString::fromLatin1(name));
}

QString errorText(const std::exception& error)
{
    // Cloud errors carry their own text; any other exception falls back to what().
    if (const auto* cloudError = dynamic_cast<const cloud::CloudError*>(&error))
        return cloudError->text();
    return QString::fromUtf8(error.what());
}

QString attachmentName(world_chat::Attachment kind)
{
    switch (kind) {
    case world_chat::Attachment::Image: return QStringLiteral("image");
    case world_chat::Attachment::Pdf: return QStringLiteral("pdf");
    case world_chat::Attachment::PlainText: return QStringLiteral("text");
    case world_chat::Attachment::None: break;
    }
    // None gives an empty text, matching the row's "" for no attachment.
    return {};
}

}  // namespace

// --- rows --------------------------------------------------------------------------------------

QVariant WorldChatMessageModel::data(const QModelIndex& index, int role) const
{
    // An index past the end gives an empty value rather than reading outside the list.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case IdRole: return row.id;
    case MessageRole: return row.message;
    case UsernameRole: return row.username;
    case TimeRole: return row.timeText;
    case OwnRole: return row.own;
    case AvatarRole: return row.avatar;
    case AttachmentRole: return row.attachment;
    case AttachmentUrlRole: return row.attachmentUrl;
    default: return {};
    }
}

QHash<int, QByteArray> WorldChatMessageModel::roleNames() const
{
    return {{IdRole, "messageId"}, {MessageRole, "message"}, {UsernameRole, "username"}, {TimeRole, "timeText"},
            {OwnRole, "own"}, {AvatarRole, "avatar"}, {AttachmentRole, "attachment"}, {AttachmentUrlRole, "attachmentUrl"}};
}

void WorldChatMessageModel::setRows(QList<Row> rows)
{
    // A full reset: each result list replaces all rows, so views rebuild instead of receiving row
    // inserts.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void WorldChatMessageModel::setAvatar(const QString& userId, const QString& avatar)
{
    // Every row by that author is updated, and only rows whose avatar actually changed emit
    // dataChanged, limited to AvatarRole.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].userId == userId && m_rows[i].avatar != avatar) {
            m_rows[i].avatar = avatar;
            Q_EMIT dataChanged(index(i), index(i), {AvatarRole});
        }
    }
}

// --- the card ----------------------------------------------------------------------------------

WorldChatCardState::WorldChatCardState(QObject* parent)
    : QObject(parent), m_model(this), m_notice(this, kNoticeMs, [this] { Q_EMIT noticeChanged(); })
{
}

void WorldChatCardState::start()
{
    // A second call does nothing, so the auth watch and the list are set up only once.
    if (m_started)
        return;
    m_started = true;
    if (auto* auth = platformService<cloud::CloudAuth>(service::kCloudAuth)) {
        auth->watchAuthState(this, [this](const std::optional<cloud::CloudUser>& user) {
            setSignedInUser(user ? user->uid : QString());
        });
        // The current user is also applied at once, so signedIn is right without waiting for the
        // watch to report.
        setSignedInUser(auth->currentUser() ? auth->currentUser()->uid : QString());
    }
    // The list is watched even without an auth service; rows then never count as own.
    watchList();
}

void WorldChatCardState::refresh()
{
    // Before start, refresh runs the whole start instead, so the auth watch is not skipped.
    if (!m_started) {
        start();
        return;
    }
    watchList();
}

void WorldChatCardState::watchList()
{
    // The old stream is scheduled for deletion so its results stop arriving; the rows and
    // m_documents stay as they were until the new stream answers.
    if (m_stream)
        m_stream->deleteLater();
    m_loading = true;
    m_listError.clear();
    Q_EMIT listChanged();
    auto* documents = platformService<cloud::CloudDocuments>(service::kCloudDocuments);
    if (!documents) {
        m_loading = false;
        m_listError = QStringLiteral("The chat cannot be loaded: the cloud back end is not set up.");
        Q_EMIT listChanged();
        return;
    }
    cloud::Query query;
    query.collectionPath = QString::fromLatin1(world_chat::kCollection);
    query.orderByDescending = QStringLiteral("timestamp");
    // The newest messages only: every client reading the whole history would not scale.
    query.limit = world_chat::kListLimit;
    // The stream is parented to the card. Each changed signal delivers the whole current result,
    // which showRows turns into rows.
    m_stream = documents->watchQuery(query, this);
    connect(m_stream, &cloud::CloudStream::changed, this, &WorldChatCardState::showRows);
    // A failure ends loading and keeps the rows already shown; the view shows listError alongside
    // them.
    connect(m_stream, &cloud::CloudStream::failed, this, [this](const QString& error) {
        m_loading = false;
        m_listError = QStringLiteral("The chat cannot be loaded: ") + error;
        Q_EMIT listChanged();
    });
}

world_chat::TrustedSources WorldChatCardState::trustedSources() const
{
    world_chat::TrustedSources trusted;
    // The sources are rebuilt from the current configuration on each call, so a change of storage
    // or GIF service applies to the next rows.
    trusted.own = pictures::OwnStorage::configured();
    // No network manager is passed, because only isConfigured and baseUrl are read here.
    const GifService gifs = GifService::fromConfig(appConfig(), nullptr);
    if (gifs.isConfigured())
        trusted.gifServiceBase = gifs.baseUrl();
    return trusted;
}

void WorldChatCardState::showRows(const QList<cloud::DocumentSnapshot>& documents)
{
    // Kept so that setSignedInUser can rebuild the rows for a new owner without waiting for the
    // stream.
    m_documents = documents;
    // Built once for the whole result list, not once per row.
    const world_chat::TrustedSources trusted = trustedSources();
    QList<WorldChatMessageModel::Row> rows;
    rows.reserve(documents.size());
    for (const cloud::DocumentSnapshot& document : documents) {
        const QVariantMap& data = document.data;
        WorldChatMessageModel::Row row;
        row.id = document.id;
        row.userId = data.value(QStringLiteral("userId")).toString();
        // When signed out, m_uid is empty and no row is own, not even one whose userId is empty.
        row.own = !m_uid.isEmpty() && row.userId == m_uid;
        row.message = data.value(QStringLiteral("message")).toString();
        // A missing username reads as "User"; a username that is present but empty stays empty.
        row.username = data.contains(QStringLiteral("username")) ? data.value(QStringLiteral("username")).toString()
                                                                   : QStringLiteral("User");
        const QVariant timestamp = data.value(QStringLiteral("timestamp"));
        // Only a real QDateTime counts; a missing field or any other type gives an empty time
        // text.
        row.timeText = world_chat::formatTimestamp(
            timestamp.typeId() == QMetaType::QDateTime ? std::optional<QDateTime>(timestamp.toDateTime()) : std::nullopt);
        const QString gifUrl = data.value(QStringLiteral("gifUrl")).toString();
        row.attachment = attachmentName(world_chat::attachmentOf(gifUrl, trusted));
        row.attachmentUrl = gifUrl;
        // Known avatars are filled in now; a new author starts with the fallback until readAuthor
        // answers.
        row.avatar = m_avatars.value(row.userId);
        rows.append(row);
    }
    m_model.setRows(std::move(rows));
    // After the rows are in place: a read that answers at once fills them in. Authors who left
    // the list stop being watched.
    forgetAuthorsNotIn(documents);
    // readAuthor returns at once for authors already watched, so each result list opens streams
    // only for newcomers.
    for (const cloud::DocumentSnapshot& document : documents)
        readAuthor(document.data.value(QStringLiteral("userId")).toString());
    m_loading = false;
    m_listError.clear();
    Q_EMIT listChanged();
}

void WorldChatCardState::readAuthor(const QString& userId)
{
    // One live author document per author in the list: rows and redraws share it, and a new
    // avatar (a new address) replaces the old picture in every row at once.
    if (userId.isEmpty() || m_authorStreams.contains(userId))
        return;
    auto* documents = platformService<cloud::CloudDocuments>(service::kCloudDocuments);
    if (!documents)
        return;
    // The count rises with every stream opened; an author dropped by forgetAuthorsNotIn who
    // appears again is read anew and counted again.
    ++m_authorReads;
    cloud::CloudStream* stream = documents->watchDocument(QStringLiteral("users/") + userId, this);
    // The stream is recorded before any answer arrives, so a second row by the same author in this
    // result list does not open a second stream.
    m_authorStreams.insert(userId, stream);
    // userId is captured by value because the lambda outlives this call. A missing document, or an
    // avatar that is not text, leaves the fallback "".
    connect(stream, &cloud::CloudStream::changed, this, [this, userId](const QList<cloud::DocumentSnapshot>& found) {
        QString avatar;
        if (!found.isEmpty() && found.first().exists) {
            const QVariant value = found.first().data.value(QStringLiteral("avatar"));
            // Another user's choice: shown only from the back end's own files, with no request
            // or file read for anything else.
            if (value.typeId() == QMetaType::QString)
                avatar = pictures::OwnStorage::configured().pictureOr(value.toString());
        }
        // The cache is updated as well, so rows rebuilt from a later result list keep the avatar.
        m_avatars.insert(userId, avatar);
        m_model.setAvatar(userId, avatar);
    });
    // A failed read keeps the fallback picture; a chat row needs no error for a missing avatar.
}

void WorldChatCardState::forgetAuthorsNotIn(const QList<cloud::DocumentSnapshot>& documents)
{
    // Collects the authors of the current result list; a message without userId adds "", and no
    // stream is keyed by "".
    QSet<QString> shown;
    for (const cloud::DocumentSnapshot& document : documents)
        shown.insert(document.data.value(QStringLiteral("userId")).toString());
    for (auto it = m_authorStreams.begin(); it != m_authorStreams.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        // The QPointer may already be null if the stream was destroyed elsewhere.
        if (it.value())
            it.value()->deleteLater();
        m_avatars.remove(it.key());
        // erase returns the next entry, so the loop advances without skipping any.
        it = m_authorStreams.erase(it);
    }
}

void WorldChatCardState::setSignedInUser(const QString& uid)
{
    // The same user again, including staying signed out, changes nothing and skips the redraw.
    if (uid == m_uid)
        return;
    m_uid = uid;
    Q_EMIT signedInChanged();
    // The rows are rebuilt so the own flag follows the new user; before the first result list
    // there is nothing to redraw.
    if (!m_documents.isEmpty())
        showRows(m_documents);
}

void WorldChatCardState::setInput(const QString& text)
{
    // Unchanged text emits nothing, so a two-way QML binding does not loop.
    if (text == m_input)
        return;
    m_input = text;
    Q_EMIT inputChanged();
}

void WorldChatCardState::clearInputIfStill(const QString& sent)
{
    // If the user typed something else while the send was on its way, the new text is kept.
    if (m_input == sent)
        setInput(QString());
}

void WorldChatCardState::showNotice(const QString& text)
{
    m_notice.show(text);
}

void WorldChatCardState::beginBusy()
{
    // A counter, not a flag: overlapping sends and uploads keep busy true until the last one ends.
    // busyChanged fires only when the count goes from 0 to 1 and from 1 to 0.
    if (m_busy++ == 0)
        Q_EMIT busyChanged();
}

void WorldChatCardState::endBusy()
{
    if (--m_busy == 0)
        Q_EMIT busyChanged();
}

bool WorldChatCardState::beginComposing()
{
    // A double click on the send icon, or Enter and the icon together, would store the same text
    // twice: the input is cleared only once the first is stored.
    if (m_composing)
        return false;
    // Composing also holds one busy count, so a message being sent holds two: this one and
    // sendMessage's own.
    m_composing = true;
    beginBusy();
    return true;
}

void WorldChatCardState::endComposing()
{
    // Must pair with a successful beginComposing. Each task calls it once after its await, unless
    // the card is gone.
    m_composing = false;
    endBusy();
}

// --- sending -----------------------------------------------------------------------------------

QCoro::Task<bool> WorldChatCardState::sendMessage(QString text, QString gifUrl)
{
    // The coroutine may resume after the card is destroyed. self is then null, and every member
    // access after an await checks it.
    QPointer<WorldChatCardState> self(this);
    const QString trimmed = text.trimmed();
    auto* auth = platformService<cloud::CloudAuth>(service::kCloudAuth);
    const std::optional<cloud::CloudUser> user = auth ? auth->currentUser() : std::nullopt;
    // An empty send returns false silently, with no notice.
    if (trimmed.isEmpty() && gifUrl.isEmpty())
        co_return false;
    if (!user) {
        showNotice(kSignInFirst);
        co_return false;
    }
    // The limit is checked on the trimmed text, which is also the text that is stored.
    if (characterCount(trimmed) > world_chat::kMaxMessageLength) {
        showNotice(QStringLiteral("❌ Messages can be at most 2,000 characters."));
        co_return false;
    }
    auto* documents = platformService<cloud::CloudDocuments>(service::kCloudDocuments);
    if (!documents) {
        showNotice(QStringLiteral("❌ Message not sent: the cloud back end is not set up."));
        co_return false;
    }
    beginBusy();
    bool stored = false;
    try {
        // The sender's user document is read first, so the stored message carries the name as it
        // is at send time.
        auto read = documents->get(QStringLiteral("users/") + user->uid);
        const cloud::DocumentSnapshot sender = co_await std::move(read);
        auto add = documents->add(QString::fromLatin1(world_chat::kCollection),
                                  world_chat::messageDocument(trimmed, gifUrl, user->uid, sender.data));
        // stored becomes true only after the add completes; a throw from the read or from the add
        // leaves it false.
        co_await std::move(add);
        stored = true;
    } catch (const std::exception& error) {
        if (self)
            showNotice(QStringLiteral("❌ Message not sent: ") + errorText(error));
    }
    // endBusy is skipped when the card is gone, because the counter went with it.
    if (self)
        endBusy();
    co_return stored;
}

QCoro::Task<> WorldChatCardState::sendPressedTask()
{
    // When signed out, the view is asked to show the login instead of a notice.
    if (!signedIn()) {
        Q_EMIT loginRequired();
        co_return;
    }
    if (m_input.trimmed().isEmpty()) {
        showNotice(QStringLiteral("Please enter a message before sending."));
        co_return;
    }
    // A press while a message is on its way is dropped silently.
    if (!beginComposing())
        co_return;
    QPointer<WorldChatCardState> self(this);
    // The exact untrimmed input is kept so that clearInputIfStill can compare against it;
    // sendMessage trims its own copy.
    const QString sent = m_input;
    auto send = sendMessage(sent);
    const bool stored = co_await std::move(send);
    if (!self)
        co_return;
    endComposing();
    if (stored)
        clearInputIfStill(sent);
}

QCoro::Task<> WorldChatCardState::enterPressedTask()
{
    // Enter on a blank input just clears the whitespace, with no warning. Unlike the send icon, it
    // leaves the sign-in check to sendMessage's notice.
    const QString sent = m_input;
    if (sent.trimmed().isEmpty()) {
        setInput(QString());
        co_return;
    }
    if (!beginComposing())
        co_return;
    QPointer<WorldChatCardState> self(this);
    auto send = sendMessage(sent);
    const bool stored = co_await std::move(send);
    if (!self)
        co_return;
    endComposing();
    if (stored)
        clearInputIfStill(sent);
}

QCoro::Task<> WorldChatCardState::pickGifTask(QString gifUrl)
{
    // The GIF is sent together with whatever text is in the input. That text is cleared afterwards
    // only if the user has not changed it.
    if (gifUrl.isEmpty() || !beginComposing())
        co_return;
    QPointer<WorldChatCardState> self(this);
    const QString sent = m_input;
    auto send = sendMessage(sent, gifUrl);
    const bool stored = co_await std::move(send);
    if (!self)
        co_return;
    endComposing();
    if (stored)
        clearInputIfStill(sent);
}

QCoro::Task<> WorldChatCardState::attachTask()
{
    if (!beginComposing())
        co_return;
    QPointer<WorldChatCardState> self(this);
    // The exception is held instead of propagating so that endComposing runs first; it is then
    // rethrown to whatever runs this task.
    std::exception_ptr failure;
    try {
        auto attach = attachPicked();
        co_await std::move(attach);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    endComposing();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> WorldChatCardState::attachPicked()
{
    auto* auth = platformService<cloud::CloudAuth>(service::kCloudAuth);
    const std::optional<cloud::CloudUser> user = auth ? auth->currentUser() : std::nullopt;
    // When signed out, nothing happens and no notice is shown.
    if (!user)
        co_return;
    auto* files = platformService<FileSelectionService>(service::kFileSelection);
    auto* storage = platformService<cloud::CloudStorage>(service::kCloudStorage);
    if (!files || !storage) {
        showNotice(QStringLiteral("❌ Files cannot be attached on this system."));
        co_return;
    }
    QPointer<WorldChatCardState> self(this);
    FileSelectionRequest request{QStringLiteral("Attach image or PDF"),
                                 {QStringLiteral("Images and PDF files (*.jpg *.jpeg *.png *.pdf)")}, false};
    auto pick = files->pickFiles(request);
    const FileSelectionResult picked = co_await std::move(pick);
    if (!self)
        co_return;
    if (picked.failed()) {
        showNotice(QStringLiteral("❌ ") + picked.error);
        co_return;
    }
    // A cancelled pick ends quietly; only the first picked path is used.
    if (picked.cancelled())
        co_return;
    const QFileInfo file(picked.paths.first());
    if (!file.isFile()) {
        showNotice(QStringLiteral("❌ The file cannot be read."));
        co_return;
    }
    const QString name = file.fileName();
    // The kind comes from the file name's ending, the same rule that rows apply to addresses.
    const bool pdf = world_chat::isPdfAddress(name);
    // The limit is on what is uploaded: a PDF as it is, so its file is never read when too large;
    // a picture as it is prepared, shrunk to the chat's size, below.
    if (pdf && file.size() > world_chat::kMaxAttachmentBytes) {
        showNotice(QStringLiteral("❌ ") + kAttachmentLimit);
        co_return;
    }
    QUrl address;
    // busy covers only the read and the upload; the send below counts itself.
    beginBusy();
    try {
        // What is stored is what a row shows: a PDF must be one, and anything else a picture.
        QByteArray bytes;
        QString contentType;
        // A PDF is uploaded exactly as read; any other file goes through preparePicture with the
        // chat's image settings, which set its bytes and content type.
        if (pdf) {
            bytes = pictures::readPdfNow(file.absoluteFilePath());
            contentType = QStringLiteral("application/pdf");
        } else {
            auto read = pictures::preparePicture(file.absoluteFilePath(), pictures::kChatImage);
            const pictures::PreparedPicture picture = co_await std::move(read);
            bytes = picture.bytes;
            contentType = picture.contentType;
        }
        // The size is checked again after reading and preparing, so a picture that is still too
        // large after shrinking is refused with the same text as a PDF.
        if (bytes.size() > world_chat::kMaxAttachmentBytes)
            throw pictures::PictureError(kAttachmentLimit);
        // The millisecond prefix keeps two uploads of the same file name by one user apart: uid
        // "u1", 1234 ms and "a.png" give "world_chat_uploads/u1/1234_a.png".
        const QString path = world_chat::uploadPath(user->uid, appClock().nowMs(), name);
        auto put = storage->putBytes(path, bytes, contentType);
        co_await std::move(put);
        auto url = storage->downloadUrl(path);
        // The message stores the download address, not the storage path.
        address = co_await std::move(url);
    } catch (const pictures::PictureError& refused) {
        if (self)
            showNotice(QStringLiteral("❌ ") + refused.text());
    } catch (const std::exception& error) {
        if (self)
            showNotice(QStringLiteral("❌ Upload failed: ") + errorText(error));
    }
    if (!self)
        co_return;
    endBusy();
    // An empty address means the upload did not complete, and its reason has already been shown.
    if (address.isEmpty())
        co_return;
    // The message text is the file name after a paperclip. Any failure here is shown by
    // sendMessage, and the input is left untouched.
    auto send = sendMessage(QStringLiteral("📎 ") + name, address.toString());
    co_await std::move(send);
}

QCoro::Task<> WorldChatCardState::deleteMessageTask(QString id)
{
    auto* documents = platformService<cloud::CloudDocuments>(service::kCloudDocuments);
    // Nothing is removed from the local rows; the model changes only through the watched list.
    if (!documents || id.isEmpty())
        co_return;
    QPointer<WorldChatCardState> self(this);
    try {
        auto remove = documents->remove(QString::fromLatin1(world_chat::kCollection) + QLatin1Char('/') + id);
        co_await std::move(remove);
    } catch (const std::exception& error) {
        if (self)
            showNotice(QStringLiteral("❌ Message not deleted: ") + errorText(error));
    }
}

// --- GIF picker --------------------------------------------------------------------------------

QCoro::Task<> WorldChatCardState::loadGifsTask(int kind, QString query)
{
    QPointer<WorldChatCardState> self(this);
    // Each search takes a new generation, and the check below drops answers from searches that a
    // newer one has replaced.
    const quint64 generation = ++m_gifGeneration;
    m_gifLoading = true;
    m_gifError.clear();
    // Old items are cleared at once, so a new search never shows the previous results.
    m_gifItems.clear();
    Q_EMIT gifChanged();
    // The card's own network manager is passed for the service's requests.
    GifService gifs = GifService::fromConfig(appConfig(), &m_network);
    // Kind 1 selects stickers and 2 selects emoji; any other value, not only 0, selects GIFs.
    const auto type = kind == 1 ? GifService::Kind::Stickers : kind == 2 ? GifService::Kind::Emoji : GifService::Kind::Gifs;
    QVariantList items;
    QString error;
    try {
        auto list = gifs.list(type, query);
        const QList<GifItem> found = co_await std::move(list);
        for (const GifItem& item : found)
            items.append(QVariantMap{{QStringLiteral("id"), item.id},
                                     {QStringLiteral("imageUrl"), item.imageUrl},
                                     {QStringLiteral("previewUrl"), item.previewUrl}});
    } catch (const GifServiceError& failure) {
        error = failure.text();
    }
    // A later search replaces this one; its answer alone is shown.
    if (!self || generation != m_gifGeneration)
        co_return;
    m_gifLoading = false;
    m_gifItems = items;
    // An error text takes precedence; an empty answer without an error reads "Nothing found."
    m_gifError = error.isEmpty() && items.isEmpty() ? QStringLiteral("Nothing found.") : error;
    Q_EMIT gifChanged();
}

// --- controls ----------------------------------------------------------------------------------

void WorldChatCardState::sendPressed() { startDetached(sendPressedTask(), QStringLiteral("world chat send")); }
// Each control starts its task detached under a label; the task itself handles busy and notices.
void WorldChatCardState::enterPressed() { startDetached(enterPressedTask(), QStringLiteral("world chat enter")); }
void WorldChatCardState::pickGif(const QString& gifUrl) { startDetached(pickGifTask(gifUrl), QStringLiteral("world chat GIF")); }
void WorldChatCardState::attach() { startDetached(attachTask(), QStringLiteral("world chat attach")); }
void WorldChatCardState::deleteMessage(const QString& id) { startDetached(deleteMessageTask(id), QStringLiteral("world chat delete")); }
void WorldChatCardState::loadGifs(int kind, const QString& query) { startDetached(loadGifsTask(kind, query), QStringLiteral("GIF list")); }

void WorldChatCardState::openPdf(const QString& address)
{
    const QUrl url(address);
    // The address is checked again here, not only when the row was built, so only trusted ".pdf"
    // addresses reach the launcher.
    if (!trustedSources().trusts(url) || !world_chat::isPdfAddress(address))
        return;
    auto* launcher = platformService<UrlLauncher>(service::kUrlLauncher);
    // A missing launcher and a refused open give the same notice.
    if (!launcher || !launcher->openUrl(url))
        showNotice(QStringLiteral("❌ The PDF cannot be opened."));
}

void WorldChatCardState::createAccount()
{
    // Pushes kAccountPage onto the app's navigator.
    Navigator::instance().push(QUrl(QString::fromLatin1(kAccountPage)));
}

}  // namespace gridhawk
