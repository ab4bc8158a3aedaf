#pragma once

#include "platform/cloud/cloud.h"
#include "platform/core/export.h"

#include <functional>
#include <optional>

namespace gridhawk::cloud::local {

class LocalCloudBackend;

// A live query or document: evaluated again after each commit in its collection, and delivered
// only when the result differs from the one delivered last.
class GRIDHAWK_PLATFORM_EXPORT LocalCloudStream : public CloudStream {
    Q_OBJECT
public:
    LocalCloudStream(QString collectionPath, std::function<QList<DocumentSnapshot>()> evaluate, QObject* parent);

    QString collectionPath() const { return m_collectionPath; }
    bool isFailed() const { return m_failed; }
    void evaluate();

private:
    QString m_collectionPath;
    std::function<QList<DocumentSnapshot>()> m_evaluate;
    std::optional<QList<DocumentSnapshot>> m_last;
    bool m_failed = false;
};

class GRIDHAWK_PLATFORM_EXPORT LocalCloudDocuments : public CloudDocuments {
    Q_OBJECT
public:
    explicit LocalCloudDocuments(LocalCloudBackend& backend);

    QCoro::Task<DocumentSnapshot> get(const QString& documentPath) override;
    QCoro::Task<> set(const QString& documentPath, const QVariantMap& data, bool merge = false) override;
    QCoro::Task<> update(const QString& documentPath, const QVariantMap& data) override;
    QCoro::Task<> remove(const QString& documentPath) override;
    QCoro::Task<QString> add(const QString& collectionPath, const QVariantMap& data) override;
    QCoro::Task<QList<DocumentSnapshot>> query(const Query& query) override;
    CloudStream* watchQuery(const Query& query, QObject* parent) override;
    CloudStream* watchDocument(const QString& documentPath, QObject* parent) override;

    // The synchronous forms the tasks above run; `checkRules` false is for seeding only.
    DocumentSnapshot getNow(const QString& documentPath) const;
    QList<DocumentSnapshot> queryNow(const Query& query) const;
    enum class Mode { Set, Merge, Update, Create };
    void write(const QString& documentPath, const QVariantMap& data, Mode mode, bool checkRules = true);
    void removeNow(const QString& documentPath);

private:
    std::optional<QVariantMap> stored(const QString& path) const;

    LocalCloudBackend& m_backend;
};

}  // namespace gridhawk::cloud::local
