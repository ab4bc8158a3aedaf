#include "platform/core/app_config.h"

#include "platform/core/app_paths.h"
#include "platform/core/json_mistake.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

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

namespace {

// Where the mistake is, as a person finds it in an editor: line and column (both from 1, the
// column counted in characters) and the byte. Qt's parser gives the place it had read to, which can
// lie lines past the mistake (after "tru" it has read on to the next line's brace); the scanner
// finds the mistake itself, and only if it cannot (a mistake that Qt's rules alone see) does
// the parser's place stand, at most the file's end (for a truncated file it counts one past it).
QString mistakePosition(const QByteArray& data, int parserOffset)
{
    const qsizetype parserAt = std::clamp<qsizetype>(parserOffset, 0, data.size());
    const std::optional<qsizetype> mistake = jsonMistakeOffset(data);
    const qsizetype at = mistake && *mistake <= parserAt ? *mistake : parserAt;
    const QByteArray before = data.left(at);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = QString::fromUtf8(before.mid(lineStart)).size() + 1;
    return QStringLiteral("line %1, column %2 (byte %3)").arg(line).arg(column).arg(at);
}

}  // namespace

bool AppConfig::loadFile(const QString& path, QString* error)
{
    m_path = path;
    m_loadError.clear();
    // Whatever the file holds replaces what was there; a file that cannot be used leaves defaults.
    m_values.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = QStringLiteral("⚠️ Configuration %1 cannot be read: %2. Running on defaults.")
                          .arg(QDir::toNativeSeparators(path), file.errorString());
    } else {
        const QByteArray data = file.readAll();
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            m_loadError = QStringLiteral("⚠️ Configuration %1 is broken: %2 at %3. Running on defaults.")
                              .arg(QDir::toNativeSeparators(path), parseError.errorString(),
                                   mistakePosition(data, parseError.offset));
        } else if (!doc.isObject()) {
            m_loadError = QStringLiteral("⚠️ Configuration %1 is broken: the top level is not a JSON object. "
                                         "Running on defaults.")
                              .arg(QDir::toNativeSeparators(path));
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
