#include "platform/core/app_config.h"

#include "platform/core/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace gridhawk {

AppConfig& AppConfig::instance()
{
    static AppConfig config = [] {
        AppConfig c;
        c.loadFile(defaultPath());
        return c;
    }();
    return config;
}

QString AppConfig::defaultPath()
{
    const QString fromEnv = qEnvironmentVariable("GRIDHAWK_CONFIG");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString local = QDir::current().filePath(QStringLiteral("gridhawk.json"));
    if (QFileInfo::exists(local))
        return local;
    return QDir(applicationSupportDir()).filePath(QStringLiteral("gridhawk.json"));
}

QString AppConfig::environmentNameFor(const QString& key)
{
    QString name = key.toUpper();
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("GRIDHAWK_") + name;
}

bool AppConfig::loadFile(const QString& path, QString* error)
{
    m_path = path;
    m_loadError.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = QStringLiteral("Cannot read configuration %1: %2").arg(path, file.errorString());
    } else {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
            m_loadError = QStringLiteral("Configuration %1 is not a JSON object: %2")
                              .arg(path, parseError.errorString());
        } else {
            loadJson(doc.object());
        }
    }
    if (error)
        *error = m_loadError;
    return m_loadError.isEmpty();
}

void AppConfig::loadJson(const QJsonObject& object)
{
    m_values.clear();
    flatten(QString(), object);
}

void AppConfig::flatten(const QString& prefix, const QJsonObject& object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('.') + it.key();
        if (it->isObject())
            flatten(key, it->toObject());
        else
            m_values.insert(key, it->toVariant());
    }
}

bool AppConfig::contains(const QString& key) const
{
    return m_values.contains(key);
}

QVariant AppConfig::value(const QString& key, const QVariant& fallback) const
{
    return m_values.value(key, fallback);
}

QString AppConfig::string(const QString& key, const QString& fallback) const
{
    const QVariant v = m_values.value(key);
    return v.isValid() && !v.isNull() ? v.toString() : fallback;
}

int AppConfig::integer(const QString& key, int fallback) const
{
    bool ok = false;
    const int v = m_values.value(key).toInt(&ok);
    return ok ? v : fallback;
}

double AppConfig::real(const QString& key, double fallback) const
{
    bool ok = false;
    const double v = m_values.value(key).toDouble(&ok);
    return ok ? v : fallback;
}

bool AppConfig::boolean(const QString& key, bool fallback) const
{
    const QVariant v = m_values.value(key);
    return v.isValid() && !v.isNull() ? v.toBool() : fallback;
}

QString AppConfig::secret(const QString& key) const
{
    const QString fromEnv = qEnvironmentVariable(environmentNameFor(key).toUtf8().constData());
    return fromEnv.isEmpty() ? string(key) : fromEnv;
}

void AppConfig::set(const QString& key, const QVariant& value)
{
    m_values.insert(key, value);
}

void AppConfig::clear()
{
    m_values.clear();
}

}  // namespace gridhawk
