#pragma once

#include "platform/core/export.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace gridhawk {

// Deployment values (cloud options, service addresses and keys, feed ports, paths) from one JSON
// configuration file. A missing file means defaults. Nested objects are read with dotted keys
// ("ai.baseUrl"). Secrets may also come from the environment: secret("ai.apiKey") reads
// GRIDHAWK_AI_APIKEY first. Secrets are never logged or written anywhere by this class.
class GRIDHAWK_PLATFORM_EXPORT AppConfig {
public:
    AppConfig() = default;

    // The program's configuration, loaded on first use from defaultPath().
    static AppConfig& instance();
    // $GRIDHAWK_CONFIG when set; else "gridhawk.json" in the working folder when it exists;
    // else "gridhawk.json" in the application-support folder.
    static QString defaultPath();
    static QString environmentNameFor(const QString& key);

    // Replaces the values with the file's. A missing file is not an error (defaults apply);
    // an unreadable or malformed one is, and leaves the defaults in place: loadError() then says
    // so in one line for the user (the file's path, the parser's error and where it stopped).
    bool loadFile(const QString& path, QString* error = nullptr);
    void loadJson(const QJsonObject& object);
    QString path() const { return m_path; }
    QString loadError() const { return m_loadError; }

    bool contains(const QString& key) const;
    QString string(const QString& key, const QString& fallback = {}) const;
    int integer(const QString& key, int fallback = 0) const;
    double real(const QString& key, double fallback = 0.0) const;
    bool boolean(const QString& key, bool fallback = false) const;
    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    QString secret(const QString& key) const;

    void set(const QString& key, const QVariant& value);
    void clear();

private:
    void flatten(const QString& prefix, const QJsonObject& object);

    QVariantMap m_values;
    QString m_path;
    QString m_loadError;
};

}  // namespace gridhawk
