#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace gridhawk {

// Typed key-value settings of the current user. Int, double, bool, text and text lists are kept
// apart: reading a key as another kind than it was written gives nothing. Every write is saved
// at once; a failed save is reported by the write's result and lastError().
class GRIDHAWK_PLATFORM_EXPORT SettingsStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<int> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    bool contains(const QString& key) const;
    QStringList keys() const;

    bool setInt(const QString& key, int value);
    bool setDouble(const QString& key, double value);
    bool setBool(const QString& key, bool value);
    bool setString(const QString& key, const QString& value);
    bool setStringList(const QString& key, const QStringList& value);
    bool remove(const QString& key);
    bool clear();

    QString lastError() const { return m_lastError; }

Q_SIGNALS:
    void changed(const QString& key);

protected:
    // The stored value of a key with its kind (QMetaType::Int, Double, Bool, QString, QStringList).
    virtual QVariant read(const QString& key) const = 0;
    virtual QStringList storedKeys() const = 0;
    // Stores (or, for an invalid variant, removes) one value; false with lastError() on failure.
    virtual bool write(const QString& key, const QVariant& value) = 0;
    virtual bool removeAll() = 0;
    void setLastError(const QString& error) { m_lastError = error; }

private:
    bool store(const QString& key, const QVariant& value);
    QString m_lastError;
};

// The program's store: one JSON file written atomically (a crash mid-save leaves the old or the
// new file, never a broken one). A corrupt file is moved aside, reported, and not overwritten.
class GRIDHAWK_PLATFORM_EXPORT FileSettingsStore : public SettingsStore {
    Q_OBJECT
public:
    explicit FileSettingsStore(const QString& path, QObject* parent = nullptr);

    // "<application-support>/settings.json"
    static QString defaultPath();

    QString path() const { return m_path; }
    // Why the file could not be read at start (and where it was moved), empty when it could.
    QString loadError() const { return m_loadError; }
    // Re-reads the file (what another writer saved).
    void reload();

protected:
    QVariant read(const QString& key) const override;
    QStringList storedKeys() const override;
    bool write(const QString& key, const QVariant& value) override;
    bool removeAll() override;

private:
    bool save();

    QString m_path;
    QString m_loadError;
    QVariantMap m_values;
};

}  // namespace gridhawk
