/*
 * Holds the state that a community submission form shares and runs its two asynchronous jobs,
 * picking images and submitting. pickImagesTask re-encodes each picked file through preparePicture
 * into a temporary folder, and it replaces the selection only when every file succeeds. submitTask
 * checks the form through the subclass, then hands the images and a document builder to
 * community::submitWithImages. The picking, submitting and submitted flags keep the jobs apart: no
 * pick or removal happens during or after a successful submission, and no second submission is
 * accepted. Both jobs hold a QPointer to the form and stop quietly if it is destroyed while they
 * wait.
 */
#include "app/account/community/community_form_state.h"

#include "app/account/community/community_cloud.h"
#include "app/pictures/picked_picture.h"
#include "app/globals.h"
#include "platform/cloud/cloud.h"
#include "platform/core/async.h"
#include "platform/core/clock.h"
#include "platform/core/console.h"
#include "platform/files/file_selection.h"
#include "platform/registry/platform_registry.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace gridhawk {

// The category starts as the first upload category, or as an empty string when the list is empty,
// because QStringList::value gives a default string when out of range.
CommunityFormState::CommunityFormState(const QStringList& uploadCategories, QObject* parent)
    : QObject(parent), m_categories(uploadCategories), m_category(uploadCategories.value(0))
{
}

CommunityFormState::~CommunityFormState() = default;

void CommunityFormState::setField(QString& field, const QString& text)
{
    if (field == text)
        return;
    field = text;
    Q_EMIT fieldsChanged();
}

QVariantMap CommunityFormState::itemDocument(const QString& uid, const QString& title, const QString& description,
                                             const QVariantList& imageUrls) const
{
    QVariantMap doc;
    doc.insert(u"userId"_s, uid);
    doc.insert(u"title"_s, title.trimmed());
    doc.insert(u"description"_s, description.trimmed());
    doc.insert(u"category"_s, category());
    doc.insert(u"imageUrls"_s, imageUrls);
    doc.insert(u"timestamp"_s, cloud::FieldValue::serverTimestamp());
    return doc;
}

void CommunityFormState::setCategory(const QString& category)
{
    // A category that is not in the upload list is ignored, so m_category only ever changes to one
    // of m_categories.
    if (m_category == category || !m_categories.contains(category))
        return;
    m_category = category;
    Q_EMIT categoryChanged();
}

QList<QUrl> CommunityFormState::imageSources() const
{
    // The paths are the re-encoded copies in the temporary folder, turned into file URLs that QML
    // can use as image sources.
    QList<QUrl> sources;
    for (const QString& file : m_images)
        sources.append(QUrl::fromLocalFile(file));
    return sources;
}

void CommunityFormState::setIsSubmitting(bool submitting)
{
    if (m_isSubmitting == submitting)
        return;
    m_isSubmitting = submitting;
    Q_EMIT isSubmittingChanged();
}

void CommunityFormState::setPicking(bool picking)
{
    if (m_picking == picking)
        return;
    m_picking = picking;
    Q_EMIT pickingChanged();
}

void CommunityFormState::pickImages()
{
    startDetached(pickImagesTask(), u"pick images"_s);
}

void CommunityFormState::removeImage(int index)
{
    // Ignored during and after a submission, since the submission reads m_images. An index out of
    // range is ignored too.
    if (m_isSubmitting || m_submitted || index < 0 || index >= m_images.size())
        return;
    m_images.removeAt(index);
    Q_EMIT imagesChanged();
}

void CommunityFormState::submit()
{
    startDetached(submitTask(), u"submit"_s);
}

QCoro::Task<> CommunityFormState::pickImagesTask()
{
    auto* files = PlatformRegistry::instance().get<FileSelectionService>(QString::fromLatin1(service::kFileSelection));
    // The service check comes before the busy checks, so a missing picker is reported even while a
    // pick is already running.
    if (!files) {
        Q_EMIT notify(u"Picking images is not available."_s);
        co_return;
    }
    // A pick requested while another pick or a submission runs, or after a successful submission,
    // is dropped silently.
    if (m_picking || m_isSubmitting || m_submitted)
        co_return;
    // The picker dialog and each re-encoding suspend this coroutine. If the form is destroyed
    // meanwhile, self turns null and the task returns without touching any member.
    QPointer<CommunityFormState> self(this);
    setPicking(true);
    FileSelectionRequest request;
    request.title = u"Select Images"_s;
    request.nameFilters = QStringList{u"Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"_s};
    request.multiple = true;
    QCoro::Task<FileSelectionResult> pick = files->pickFiles(request);
    const FileSelectionResult result = co_await std::move(pick);
    if (!self)
        co_return;
    // A cancelled pick keeps what was selected before.
    if (result.failed() || result.cancelled()) {
        setPicking(false);
        if (result.failed())
            Q_EMIT notify(u"❌ Could not open the file picker: "_s + result.error);
        co_return;
    }
    // More than kMaxImages is refused as a whole: nothing is re-encoded and the earlier selection
    // stays.
    if (result.paths.size() > kMaxImages) {
        setPicking(false);
        Q_EMIT notify(u"You can upload up to 6 images."_s);
        co_return;
    }
    // The folder is made on the first pick and reused afterwards. QTemporaryDir removes it, with
    // its files, when m_folder is destroyed.
    if (!m_folder || !m_folder->isValid())
        m_folder = std::make_unique<QTemporaryDir>();
    // The generation number gives each pick new file names, so files from an earlier pick are
    // never overwritten. The first pick writes pick1_0.jpg, and the second writes pick2_0.jpg,
    // pick2_1.jpg and so on.
    const int generation = ++m_pickGeneration;
    QStringList encoded;
    QString failure;
    for (int i = 0; i < result.paths.size(); ++i) {
        const QString target = QDir(m_folder->path()).filePath(u"pick%1_%2.jpg"_s.arg(generation).arg(i));
        // The first failure stops the loop. The files written so far are not selected, and
        // m_images keeps its earlier value.
        try {
            QCoro::Task<pictures::PreparedPicture> read = pictures::preparePicture(result.paths.at(i), pictures::kCommunityImage);
            const pictures::PreparedPicture picture = co_await std::move(read);
            if (!self)
                co_return;
            // QSaveFile writes to a temporary file and replaces target only on commit, so a failed
            // write leaves no partial JPEG under the target name.
            QSaveFile out(target);
            if (!out.open(QIODevice::WriteOnly) || out.write(picture.bytes) != picture.bytes.size() || !out.commit())
                throw std::runtime_error(u"cannot write %1: %2"_s.arg(target, out.errorString()).toStdString());
            encoded.append(target);
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
            break;
        }
    }
    setPicking(false);
    if (!failure.isEmpty()) {
        Q_EMIT notify(u"❌ "_s + failure);
        co_return;
    }
    // Every picture succeeded, so the new selection replaces the old one rather than adding to it.
    m_images = encoded;
    Q_EMIT imagesChanged();
}

QCoro::Task<bool> CommunityFormState::submitTask()
{
    // A second click, whether it comes while the first submission runs or while the dialog
    // closes after it, would store the same item again.
    if (m_isSubmitting || m_submitted)
        co_return false;
    const QString message = checkMessage();
    if (!message.isEmpty()) {
        Q_EMIT notify(message);
        co_return false;
    }
    // The user is read here, but a missing user is reported inside the try. That way it takes the
    // same failure path as an upload error.
    auto* auth = PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
    const auto user = auth ? auth->currentUser() : std::nullopt;
    QPointer<CommunityFormState> self(this);
    setIsSubmitting(true);
    QString docId;
    QString failure;
    try {
        if (!user)
            throw cloud::CloudError(u"unauthenticated: nobody is signed in"_s);
        const qint64 micros = appClock().nowMicros();
        // Integer division truncates toward zero, so negative values are rounded down by hand. For
        // example, -1500 µs gives -2 ms, and 1500 µs gives 1 ms.
        const qint64 ms = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
        const QString uid = user->uid;
        // The builder runs inside submitWithImages after the uploads, possibly after the form is
        // gone. It therefore captures self instead of this, and throws rather than calling a
        // destroyed object. The throw sends the submission down its failure path, which deletes
        // the uploaded files.
        auto build = [self, uid](const QVariantList& urls) {
            if (!self)
                throw cloud::CloudError(u"cancelled: the form is gone"_s);
            return self->makeDocument(uid, urls);
        };
        QCoro::Task<QString> submission = community::submitWithImages(collection(), uid, ms, m_images, build);
        docId = co_await std::move(submission);
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    // With the form destroyed, only the console learns of a failure; no member is touched and no
    // signal is sent.
    if (!self) {
        if (!failure.isEmpty())
            printLine(u"❌ "_s + failure);
        co_return false;
    }
    // Done before the button is enabled again.
    m_submitted = failure.isEmpty();
    setIsSubmitting(false);
    if (!failure.isEmpty()) {
        printLine(consolePrefix() + failure);
        // The subclass supplies the failure text and the console prefix, so each form words its
        // own messages.
        Q_EMIT notify(failureText() + u" "_s + failure);
        co_return false;
    }
    Q_EMIT submitted(docId);
    Q_EMIT notify(successText());
    co_return true;
}

}  // namespace gridhawk
