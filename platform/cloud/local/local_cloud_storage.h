#pragma once

#include "platform/cloud/cloud.h"
#include "platform/core/export.h"

namespace gridhawk::cloud::local {

class LocalCloudBackend;

// Files in the storage folder beside the database. A storage path is checked segment by segment
// (no "", ".", "..", "\\", ":" or control characters) so that it can only name a file inside that
// folder; writes are atomic (a killed upload leaves the old file or none).
class GRIDHAWK_PLATFORM_EXPORT LocalCloudStorage : public CloudStorage {
    Q_OBJECT
public:
    explicit LocalCloudStorage(LocalCloudBackend& backend);

    QCoro::Task<> putFile(const QString& storagePath, const QString& localFile) override;
    QCoro::Task<> putBytes(const QString& storagePath, const QByteArray& bytes, const QString& contentType = {}) override;
    QCoro::Task<QUrl> downloadUrl(const QString& storagePath) override;
    QCoro::Task<> remove(const QString& storagePath) override;

    // The checked segments of a storage path; throws CloudError ("invalid-argument: ...").
    static QStringList storageSegments(const QString& storagePath);
    // The address downloadUrl hands out for the file at `segments` of the storage folder
    // `storageDir`, with the query `version` ("v=..."; empty: none).
    static QUrl addressOf(const QString& storageDir, const QStringList& segments, const QString& version);
    // Whether `address` is one downloadUrl hands out for a file in `storageDir`: spelled as it
    // spells them, naming a file inside the folder, with its version or none.
    static bool isOwnAddress(const QString& storageDir, const QString& address);
    QString localPath(const QStringList& segments) const;

private:
    void write(const QString& storagePath, const QByteArray& bytes);

    LocalCloudBackend& m_backend;
};

}  // namespace gridhawk::cloud::local
