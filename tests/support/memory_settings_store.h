#pragma once

#include "platform/settings/settings_store.h"

#include <QVariantMap>

namespace gridhawk::testing {

// Settings kept in memory; failWrites makes every write fail as a full disk would.
class MemorySettingsStore : public SettingsStore {
    Q_OBJECT
public:
    using SettingsStore::SettingsStore;
    bool failWrites = false;
    QStringList writtenKeys;  // every key written, in order

protected:
    QVariant read(const QString& key) const override { return m_values.value(key); }
    QStringList storedKeys() const override { return m_values.keys(); }
    bool write(const QString& key, const QVariant& value) override
    {
        if (failWrites) {
            setLastError(QStringLiteral("write refused"));
            return false;
        }
        writtenKeys << key;
        if (value.isValid())
            m_values.insert(key, value);
        else
            m_values.remove(key);
        return true;
    }
    bool removeAll() override
    {
        m_values.clear();
        return true;
    }

private:
    QVariantMap m_values;
};

}  // namespace gridhawk::testing
