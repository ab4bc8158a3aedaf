/*
 * Keeps typed settings in a variant map, mirrored to a JSON file shaped as {"format": 1, "values":
 * {key: {"kind": ..., "value": ...}}}. Every typed getter in the base class goes through read, and
 * every setter goes through store, which calls the subclass's write and emits changed only when
 * that succeeds. FileSettingsStore loads the whole file on construction and on reload. Each write,
 * remove or clear rewrites the whole file through save and restores the previous map when saving
 * fails.
 */
#include "platform/settings/settings_store.h"

#include "platform/core/app_paths.h"

#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace gridhawk {

namespace {

constexpr auto kFormatVersion = 1;

template <typename T>
std::optional<T> readAs(const QVariant& v, QMetaType::Type type)
{
    // The type id must match exactly, with no conversion: an int stored under a key and read
    // through getDouble gives nullopt.
    if (!v.isValid() || v.metaType().id() != type)
        return std::nullopt;
    return v.value<T>();
}

QString kindName(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: return QStringLiteral("int");
    case QMetaType::Double: return QStringLiteral("double");
    case QMetaType::Bool: return QStringLiteral("bool");
    case QMetaType::QString: return QStringLiteral("string");
    case QMetaType::QStringList: return QStringLiteral("stringList");
    // Only the five kinds the setters produce have names.
    default: return {};
    }
}

QJsonValue encodeValue(const QVariant& v)
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"), kindName(v));
    // String lists are written as a JSON array of strings, which is the shape decodeValue accepts
    // for "stringList".
    if (v.metaType().id() == QMetaType::QStringList)
        o.insert(QStringLiteral("value"), QJsonArray::fromStringList(v.toStringList()));
    else
        o.insert(QStringLiteral("value"), QJsonValue::fromVariant(v));
    return o;
}

std::optional<QVariant> decodeValue(const QJsonValue& json)
{
    const QJsonObject o = json.toObject();
    const QString kind = o.value(QStringLiteral("kind")).toString();
    const QJsonValue v = o.value(QStringLiteral("value"));
    // JSON has a single number type, so both "int" and "double" require isDouble and the kind
    // decides the C++ type: {"kind":"double","value":3} reads back as the double 3.0, not an int.
    if (kind == QLatin1String("int") && v.isDouble())
        return QVariant(v.toInt());
    if (kind == QLatin1String("double") && v.isDouble())
        return QVariant(v.toDouble());
    if (kind == QLatin1String("bool") && v.isBool())
        return QVariant(v.toBool());
    if (kind == QLatin1String("string") && v.isString())
        return QVariant(v.toString());
    if (kind == QLatin1String("stringList") && v.isArray()) {
        QStringList list;
        for (const QJsonValue& item : v.toArray()) {
            // A single non-string item rejects the whole list, and reload then treats the whole
            // file as corrupt.
            if (!item.isString())
                return std::nullopt;
            list << item.toString();
        }
        return QVariant(list);
    }
    return std::nullopt;
}

}  // namespace

// Each getter reads the raw variant and keeps it only if it was stored with exactly the requested
// kind.
std::optional<int> SettingsStore::getInt(const QString& key) const { return readAs<int>(read(key), QMetaType::Int); }
std::optional<double> SettingsStore::getDouble(const QString& key) const { return readAs<double>(read(key), QMetaType::Double); }
std::optional<bool> SettingsStore::getBool(const QString& key) const { return readAs<bool>(read(key), QMetaType::Bool); }
std::optional<QString> SettingsStore::getString(const QString& key) const { return readAs<QString>(read(key), QMetaType::QString); }
std::optional<QStringList> SettingsStore::getStringList(const QString& key) const { return readAs<QStringList>(read(key), QMetaType::QStringList); }
// True for a key of any kind.
bool SettingsStore::contains(const QString& key) const { return read(key).isValid(); }
QStringList SettingsStore::keys() const { return storedKeys(); }

bool SettingsStore::setInt(const QString& key, int value) { return store(key, QVariant(value)); }
bool SettingsStore::setDouble(const QString& key, double value) { return store(key, QVariant(value)); }
bool SettingsStore::setBool(const QString& key, bool value) { return store(key, QVariant(value)); }
bool SettingsStore::setString(const QString& key, const QString& value) { return store(key, QVariant(value)); }
bool SettingsStore::setStringList(const QString& key, const QStringList& value) { return store(key, QVariant(value)); }
// Removal is a store of an invalid variant, which write treats as deletion; on success it still
// emits changed for the key.
bool SettingsStore::remove(const QString& key) { return store(key, QVariant()); }

bool SettingsStore::clear()
{
    // The keys are captured before clearing so that changed can be emitted for each former key
    // afterwards; nothing is emitted when clearing fails.
    const QStringList old = storedKeys();
    if (!removeAll())
        return false;
    for (const QString& key : old)
        Q_EMIT changed(key);
    return true;
}

bool SettingsStore::store(const QString& key, const QVariant& value)
{
    // Reset first, so after a failed call lastError describes only that call.
    m_lastError.clear();
    if (!write(key, value))
        return false;
    Q_EMIT changed(key);
    return true;
}

FileSettingsStore::FileSettingsStore(const QString& path, QObject* parent)
    : SettingsStore(parent), m_path(path)
{
    // Loading happens at once, so loadError and lastError are already set when the constructor
    // returns on a corrupt file.
    reload();
}

QString FileSettingsStore::defaultPath()
{
    return QDir(applicationSupportDir()).filePath(QStringLiteral("settings.json"));
}

void FileSettingsStore::reload()
{
    // Values are dropped first: a missing file gives empty settings with no error. An unreadable
    // file also gives empty settings with loadError set, but it is left in place.
    m_values.clear();
    m_loadError.clear();
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = QStringLiteral("Cannot read settings %1: %2").arg(m_path, file.errorString());
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    file.close();

    QString problem;
    QVariantMap values;
    // A parse error or a top level that is not an object both count as corruption.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        problem = parseError.errorString();
    } else {
        // A missing or non-object "values" gives an empty object, so the settings start empty.
        // "format" is not checked.
        const QJsonObject entries = doc.object().value(QStringLiteral("values")).toObject();
        // The loop stops at the first bad entry, and the partly filled map is then thrown away.
        for (auto it = entries.begin(); it != entries.end() && problem.isEmpty(); ++it) {
            const auto value = decodeValue(*it);
            if (value)
                values.insert(it.key(), *value);
            else
                problem = QStringLiteral("bad value for key \"%1\"").arg(it.key());
        }
    }
    if (problem.isEmpty()) {
        // Only a file that decodes completely replaces the in-memory values.
        m_values = values;
        return;
    }
    // Keep the damaged file for the user instead of overwriting it with the next save.
    const QString aside = m_path + QStringLiteral(".corrupt-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // The new name is the path plus ".corrupt-" and the local time to the millisecond, so each
    // corrupt load gets its own name.
    QFile::rename(m_path, aside);
    m_loadError = QStringLiteral("Settings file %1 is corrupt (%2); it was kept as %3 and settings start empty.")
                      .arg(m_path, problem, aside);
    // Also copied to lastError, so a caller that checks only lastError still sees why the settings
    // are empty.
    setLastError(m_loadError);
}

QVariant FileSettingsStore::read(const QString& key) const
{
    return m_values.value(key);
}

QStringList FileSettingsStore::storedKeys() const
{
    return m_values.keys();
}

bool FileSettingsStore::write(const QString& key, const QVariant& value)
{
    // A snapshot is taken so that a failed save leaves memory matching what is still on disk.
    const QVariantMap before = m_values;
    if (value.isValid())
        m_values.insert(key, value);
    else
        m_values.remove(key);
    if (save())
        return true;
    m_values = before;
    return false;
}

bool FileSettingsStore::removeAll()
{
    // Same rollback as write: on a failed save the old values stay, and clear emits nothing.
    const QVariantMap before = m_values;
    m_values.clear();
    if (save())
        return true;
    m_values = before;
    return false;
}

bool FileSettingsStore::save()
{
    QJsonObject entries;
    // The whole map is serialised on every save, not just the changed key.
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        entries.insert(it.key(), encodeValue(*it));
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormatVersion);
    root.insert(QStringLiteral("values"), entries);

    // Creates the parent folder, so the first save also works where the application-support folder
    // does not exist yet.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile writes a temporary file and renames it over the old one on commit.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        setLastError(QStringLiteral("Cannot write settings %1: %2").arg(m_path, file.errorString()));
        return false;
    }
    // Any write error shows up when commit returns false, and the previous file is then left
    // untouched.
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        setLastError(QStringLiteral("Cannot save settings %1: %2").arg(m_path, file.errorString()));
        return false;
    }
    return true;
}

}  // namespace gridhawk
