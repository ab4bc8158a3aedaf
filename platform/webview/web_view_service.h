#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <stdexcept>

class QQuickWebEngineProfile;

namespace gridhawk {

class GRIDHAWK_PLATFORM_EXPORT WebViewError : public std::runtime_error {
public:
    explicit WebViewError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The one browser environment that every embedded web page shares: cookies, cache and site data
// live in its user-data folder across pages and runs. QML pages use `profile` as the
// WebEngineView's profile.
class GRIDHAWK_PLATFORM_EXPORT WebViewEnvironment : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* profile READ profile CONSTANT)
    Q_PROPERTY(QString userDataFolder READ userDataFolder CONSTANT)
public:
    WebViewEnvironment(const QString& userDataFolder, QObject* profile, QObject* parent = nullptr);
    QString userDataFolder() const { return m_userDataFolder; }
    QObject* profile() const { return m_profile; }

private:
    QString m_userDataFolder;
    QPointer<QObject> m_profile;
};

// The embedded browser (registered as "web_view").
class GRIDHAWK_PLATFORM_EXPORT WebViewService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The installed browser runtime's version, or nothing when there is no usable runtime.
    virtual QCoro::Task<std::optional<QString>> runtimeVersion() = 0;
    // Throws WebViewError when the environment cannot be made. The environment belongs to `parent`.
    virtual QCoro::Task<WebViewEnvironment*> createEnvironment(QString userDataFolder, QObject* parent) = 0;
};

// Qt WebEngine. The runtime is usable when Qt WebEngine was initialised before the application
// object (the host does it) and its helper process and resources are installed.
class GRIDHAWK_PLATFORM_EXPORT QtWebEngineService : public WebViewService {
    Q_OBJECT
public:
    using WebViewService::WebViewService;
    QCoro::Task<std::optional<QString>> runtimeVersion() override;
    QCoro::Task<WebViewEnvironment*> createEnvironment(QString userDataFolder, QObject* parent) override;

    // Why the runtime is not usable, empty when it is.
    static QString runtimeProblem();
};

}  // namespace gridhawk
