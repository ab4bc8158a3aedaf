#pragma once

#include "platform/cloud/cloud.h"

#include <QCoro/QCoroSignal>
#include <QHash>

namespace gridhawk::testing {

// A back end's documents with a gate in front of its writes (add and set): while `holding`, each
// write waits at the gate until `release()`, as on a distant server, so that a test can act while
// the first write of a form is on its way. Reads and live queries go straight through. Counts the
// writes that reached the back end, by collection (the path without its last segment for a set).
class GatedDocuments : public cloud::CloudDocuments {
    Q_OBJECT
public:
    explicit GatedDocuments(cloud::CloudDocuments& real) : m_real(real) {}

    bool holding = false;
    int waiting = 0;
    QHash<QString, int> written;

    void release()
    {
        holding = false;
        Q_EMIT released();
    }

    QCoro::Task<cloud::DocumentSnapshot> get(const QString& path) override { return m_real.get(path); }
    QCoro::Task<> set(const QString& path, const QVariantMap& data, bool merge) override
    {
        return gatedSet(path, data, merge);
    }
    QCoro::Task<> update(const QString& path, const QVariantMap& data) override { return m_real.update(path, data); }
    QCoro::Task<> remove(const QString& path) override { return m_real.remove(path); }
    QCoro::Task<QString> add(const QString& collection, const QVariantMap& data) override
    {
        return gatedAdd(collection, data);
    }
    QCoro::Task<QList<cloud::DocumentSnapshot>> query(const cloud::Query& query) override { return m_real.query(query); }
    cloud::CloudStream* watchQuery(const cloud::Query& query, QObject* parent) override
    {
        return m_real.watchQuery(query, parent);
    }
    cloud::CloudStream* watchDocument(const QString& path, QObject* parent) override
    {
        return m_real.watchDocument(path, parent);
    }

Q_SIGNALS:
    void released();

private:
    // By value: the caller's arguments may be temporaries that end while the write waits.
    QCoro::Task<> gatedSet(QString path, QVariantMap data, bool merge)
    {
        co_await gate();
        auto set = m_real.set(path, data, merge);
        co_await std::move(set);
        ++written[path.section(QLatin1Char('/'), 0, -2)];
    }
    QCoro::Task<QString> gatedAdd(QString collection, QVariantMap data)
    {
        co_await gate();
        auto add = m_real.add(collection, data);
        const QString id = co_await std::move(add);
        ++written[collection];
        co_return id;
    }
    QCoro::Task<> gate()
    {
        if (!holding)
            co_return;
        ++waiting;
        co_await qCoro(this, &GatedDocuments::released);
        --waiting;
    }

    cloud::CloudDocuments& m_real;
};

}  // namespace gridhawk::testing
