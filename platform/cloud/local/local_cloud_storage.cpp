/*
 * Keeps uploaded files as plain files under the backend's storage folder and hands out file
 * addresses for them. Every operation first turns the storage path into checked segments with
 * storageSegments, then maps them under the folder through pathIn, which refuses any result
 * outside it. Writes and removals also pass checkStorageWrite for the backend's current caller.
 * Uploads are limited by size and by their leading bytes, and go through QSaveFile so the target
 * is replaced in one step. downloadUrl adds a query derived from a hash of the content, and
 * isOwnAddress accepts an address only when rebuilding it from its own path and query spells it
 * the same way.
 */
#include "platform/cloud/local/local_cloud_storage.h"

#include "platform/cloud/local/local_access_rules.h"
#include "platform/cloud/local/local_cloud_backend.h"
#include "platform/cloud/local/local_value_codec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace gridhawk::cloud::local {

namespace {

// The largest file the program uploads is a chat attachment of 10 MiB; the shared server keeps
// the same bound.
constexpr qint64 kMaxFileBytes = 10 * 1024 * 1024;

// The kinds of file the program uploads, known by their first bytes (as the shared server does).
bool isUploadableKind(const QByteArray& bytes)
{
    // Each entry is tested against the start of the bytes with startsWith; input shorter than
    // every entry, an empty one included, matches none and gets false.
    static const QByteArray signatures[] = {QByteArray("\xff\xd8\xff", 3), QByteArray("\x89PNG\r\n\x1a\n", 8), QByteArray("GIF87a"),
                                            QByteArray("GIF89a"), QByteArray("%PDF-")};
    for (const QByteArray& signature : signatures) {
        if (bytes.startsWith(signature))
            return true;
    }
    return false;
}

// Size is checked before kind, so an oversized file of an allowed kind is reported for its size;
// write passes the whole content as `head`.
void checkUpload(qint64 size, const QByteArray& head)
{
    if (size > kMaxFileBytes)
        throw CloudError(QStringLiteral("invalid-argument: the file is larger than 10 MiB"));
    if (!isUploadableKind(head))
        throw CloudError(QStringLiteral("invalid-argument: only JPEG, PNG and GIF pictures and PDF files can be uploaded"));
}

// Root and result both go through QDir::cleanPath, so any ".." is folded away before the prefix
// test. Comparing against root plus '/' refuses the root itself and sibling folders sharing its
// name as a prefix, e.g. root "/data/st" against "/data/store/a".
QString pathIn(const QString& storageDir, const QStringList& segments)
{
    const QString root = QDir::cleanPath(storageDir);
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + segments.join(QLatin1Char('/')));
    // The segment check already keeps paths inside; this guards the guard.
    if (!path.startsWith(root + QLatin1Char('/')))
        throw CloudError(QStringLiteral("invalid-argument: storage path leaves the storage folder"));
    return path;
}

}  // namespace

// The backend is both the QObject parent and the source of the folder, open state and caller; it
// is held by reference, so it must outlive this object.
LocalCloudStorage::LocalCloudStorage(LocalCloudBackend& backend) : CloudStorage(&backend), m_backend(backend) {}

// Checks run from whole path to segments to UTF-16 form, and nothing touches the file system.
// "avatars/u1/pic.png" yields three segments; "a//b" fails on the empty middle segment that split
// produces, and "a/../b" fails on "..".
QStringList LocalCloudStorage::storageSegments(const QString& storagePath)
{
    if (storagePath.isEmpty())
        throw CloudError(QStringLiteral("invalid-argument: the storage path is empty"));
    if (storagePath.startsWith(QLatin1Char('/')) || storagePath.endsWith(QLatin1Char('/')))
        throw CloudError(QStringLiteral("invalid-argument: storage path \"%1\" must be relative and name a file").arg(storagePath));
    const QStringList segments = storagePath.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        bool bad = segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..");
        for (QChar c : segment)
            bad = bad || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control;
        if (bad)
            throw CloudError(QStringLiteral("invalid-argument: storage path \"%1\" has a segment that is empty, \".\", \"..\" or holds \\, : or a control character")
                                 .arg(storagePath));
    }
    // The whole path must be well-formed UTF-16, the same rule the value codec applies to stored
    // text.
    requireWellFormed(storagePath, QStringLiteral("the storage path"));
    return segments;
}

QString LocalCloudStorage::localPath(const QStringList& segments) const
{
    return pathIn(m_backend.storageDir(), segments);
}

// The query is set exactly as given, so isOwnAddress can rebuild an address with the query it
// found and compare the spellings.
QUrl LocalCloudStorage::addressOf(const QString& storageDir, const QStringList& segments, const QString& version)
{
    QUrl url = QUrl::fromLocalFile(pathIn(storageDir, segments));
    if (!version.isEmpty())
        url.setQuery(version);
    return url;
}

// A non-file URL, a query other than "v=" plus 16 lowercase hex digits, or a file outside the
// folder is refused early. The remainder is then run through storageSegments, which throws, and so
// yields false, for "..", a backslash or an empty segment.
bool LocalCloudStorage::isOwnAddress(const QString& storageDir, const QString& address)
{
    static const QRegularExpression version(QStringLiteral("^v=[0-9a-f]{16}$"));
    const QUrl url(address);
    if (!url.isValid() || !url.isLocalFile() || (url.hasQuery() && !version.match(url.query()).hasMatch()))
        return false;
    const QString root = QDir::cleanPath(storageDir) + QLatin1Char('/');
    const QString file = url.toLocalFile();
    if (!file.startsWith(root))
        return false;
    try {
        // Spelled as downloadUrl spells it, so that no reader can take it for another file.
        const QUrl own = addressOf(storageDir, storageSegments(file.mid(root.size())), url.query());
        // Only QUrl's default form or its fully encoded form of the rebuilt address passes, so a
        // differently escaped address for the same file gives false.
        return address == own.toString() || address == own.toString(QUrl::FullyEncoded);
    } catch (const CloudError&) {
        return false;
    }
}

// The store must be open, the path valid and the caller allowed before the bytes are inspected,
// and every check finishes before any folder is created; mkpath also succeeds when the folder
// already exists.
void LocalCloudStorage::write(const QString& storagePath, const QByteArray& bytes)
{
    m_backend.requireOpen();
    const QStringList segments = storageSegments(storagePath);
    checkStorageWrite(segments, m_backend.caller());
    checkUpload(bytes.size(), bytes);
    const QString target = localPath(segments);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw CloudError(QStringLiteral("unavailable: cannot create the folder for %1").arg(storagePath));
    QSaveFile file(target);
    // Until commit QSaveFile writes to a temporary file, so a short write or failed commit throws
    // and leaves any earlier file at the target as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw CloudError(QStringLiteral("unavailable: cannot store %1: %2").arg(storagePath, file.errorString()));
}

// The early size check avoids reading a huge file; write checks again on the bytes actually read,
// which also covers a file that grew after size() was taken.
QCoro::Task<> LocalCloudStorage::putFile(const QString& storagePath, const QString& localFile)
{
    QFile source(localFile);
    if (!source.open(QIODevice::ReadOnly))
        throw CloudError(QStringLiteral("invalid-argument: cannot read %1: %2").arg(localFile, source.errorString()));
    // A file past the bound is refused before it is read into memory.
    if (source.size() > kMaxFileBytes)
        throw CloudError(QStringLiteral("invalid-argument: the file is larger than 10 MiB"));
    write(storagePath, source.readAll());
    co_return;
}

QCoro::Task<> LocalCloudStorage::putBytes(const QString& storagePath, const QByteArray& bytes, const QString&)
{
    write(storagePath, bytes);
    co_return;
}

// A missing path, a folder and an unreadable file all report object-not-found. The first 16 hex
// digits of the SHA-256 form "v=<16 hex>", exactly the shape isOwnAddress accepts, so equal
// content always gives an equal address.
QCoro::Task<QUrl> LocalCloudStorage::downloadUrl(const QString& storagePath)
{
    m_backend.requireOpen();
    const QString path = localPath(storageSegments(storagePath));
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw CloudError(QStringLiteral("object-not-found: no file at %1").arg(storagePath));
    // The address names the content: a file put again at the same path (a new avatar) gets a new
    // address, so that every picture shown from the old one is loaded again instead of being
    // taken from an image cache. Readers of the file ignore the query.
    QCryptographicHash content(QCryptographicHash::Sha256);
    if (!content.addData(&file))
        throw CloudError(QStringLiteral("unavailable: cannot read %1: %2").arg(storagePath, file.errorString()));
    co_return addressOf(m_backend.storageDir(), storageSegments(storagePath),
                        QStringLiteral("v=") + QString::fromLatin1(content.result().toHex().left(16)));
}

// Removal needs the same write permission as upload; a missing file is object-not-found, while one
// that exists but cannot be deleted is unavailable.
QCoro::Task<> LocalCloudStorage::remove(const QString& storagePath)
{
    m_backend.requireOpen();
    const QStringList segments = storageSegments(storagePath);
    checkStorageWrite(segments, m_backend.caller());
    const QString path = localPath(segments);
    if (!QFileInfo(path).isFile())
        throw CloudError(QStringLiteral("object-not-found: no file at %1").arg(storagePath));
    if (!QFile::remove(path))
        throw CloudError(QStringLiteral("unavailable: cannot delete %1").arg(storagePath));
    co_return;
}

}  // namespace gridhawk::cloud::local
