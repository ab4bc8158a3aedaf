#include "platform/files/file_selection.h"

#include <QCoro/QCoroSignal>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

namespace gridhawk {

namespace {

// Qt Quick Dialogs' file dialog mode values.
constexpr int kOpenFile = 0;
constexpr int kOpenFiles = 1;

QString firstError(const QQmlComponent& component)
{
    const QList<QQmlError> errors = component.errors();
    return errors.isEmpty() ? component.errorString().trimmed() : errors.first().description();
}

// Waits for the dialog's answer; a dialog destroyed without one counts as cancelled.
class DialogOutcome : public QObject {
    Q_OBJECT
public:
    explicit DialogOutcome(QObject* dialog)
    {
        connect(dialog, SIGNAL(accepted()), this, SLOT(onAccepted()));
        connect(dialog, SIGNAL(rejected()), this, SLOT(onRejected()));
        connect(dialog, &QObject::destroyed, this, &DialogOutcome::onRejected);
    }
    bool finished = false;
    bool accepted = false;

Q_SIGNALS:
    void done();

private Q_SLOTS:
    void onAccepted() { finish(true); }
    void onRejected() { finish(false); }

private:
    void finish(bool wasAccepted)
    {
        if (finished)
            return;
        finished = true;
        accepted = wasAccepted;
        Q_EMIT done();
    }
};

QQmlEngine* engineOf(QQuickWindow* window)
{
    if (!window)
        return nullptr;
    if (QQmlEngine* engine = qmlEngine(window))
        return engine;
    const QList<QQuickItem*> items = window->contentItem()->childItems();
    for (QQuickItem* item : items) {
        if (QQmlEngine* engine = qmlEngine(item))
            return engine;
    }
    return nullptr;
}

}  // namespace

QtFileSelectionService::QtFileSelectionService(QQuickWindow* window, QObject* parent)
    : FileSelectionService(parent), m_window(window), m_modules(requiredModules())
{
}

QStringList QtFileSelectionService::requiredModules()
{
    return {QStringLiteral("QtQuick"),
            QStringLiteral("QtQuick.Controls"),
            QStringLiteral("QtQuick.Layouts"),
            QStringLiteral("QtQuick.Templates"),
            QStringLiteral("QtQuick.Dialogs"),
            QStringLiteral("QtQuick.Dialogs.quickimpl"),
            QStringLiteral("Qt.labs.folderlistmodel")};
}

QString QtFileSelectionService::checkModules()
{
    if (m_modulesChecked)
        return {};
    QQmlEngine* engine = engineOf(m_window);
    if (!engine)
        return QStringLiteral("The file dialog cannot be shown: the window has no screen yet.");
    QString source;
    for (const QString& module : std::as_const(m_modules))
        source += QStringLiteral("import ") + module + QLatin1Char('\n');
    source += QStringLiteral("import QtQml\nQtObject {}\n");
    QQmlComponent probe(engine);
    probe.setData(source.toUtf8(), QUrl(QStringLiteral("file_selection_probe.qml")));
    if (!probe.isReady())
        return QStringLiteral("The file dialog cannot be shown: ") + firstError(probe);
    m_modulesChecked = true;
    return {};
}

QString QtFileSelectionService::createDialog(const FileSelectionRequest& request)
{
    QQmlEngine* engine = engineOf(m_window);
    QQmlComponent component(engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Dialogs\nFileDialog {}\n"),
                      QUrl(QStringLiteral("file_selection_dialog.qml")));
    if (!component.isReady())
        return QStringLiteral("The file dialog cannot be shown: ") + firstError(component);
    QVariantMap properties{{QStringLiteral("fileMode"), request.multiple ? kOpenFiles : kOpenFile},
                           {QStringLiteral("parentWindow"), QVariant::fromValue<QWindow*>(m_window.data())}};
    if (!request.title.isEmpty())
        properties.insert(QStringLiteral("title"), request.title);
    if (!request.nameFilters.isEmpty())
        properties.insert(QStringLiteral("nameFilters"), request.nameFilters);
    QObject* dialog = component.createWithInitialProperties(properties, engine->rootContext());
    if (!dialog)
        return QStringLiteral("The file dialog cannot be shown: ") + firstError(component);
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    dialog->setParent(this);
    m_dialog = dialog;
    return {};
}

QCoro::Task<FileSelectionResult> QtFileSelectionService::pickFiles(FileSelectionRequest request)
{
    if (m_dialog)
        co_return FileSelectionResult::failure(QStringLiteral("A file dialog is already open."));
    if (const QString error = checkModules(); !error.isEmpty())
        co_return FileSelectionResult::failure(error);
    if (const QString error = createDialog(request); !error.isEmpty())
        co_return FileSelectionResult::failure(error);

    QPointer<QObject> dialog = m_dialog;
    DialogOutcome outcome(dialog);
    QMetaObject::invokeMethod(dialog, "open");
    Q_EMIT dialogOpened();
    if (!outcome.finished)
        co_await qCoro(&outcome, &DialogOutcome::done);

    FileSelectionResult result;
    if (outcome.accepted && dialog) {
        const QList<QUrl> urls = dialog->property("selectedFiles").value<QList<QUrl>>();
        for (const QUrl& url : urls) {
            if (!url.isLocalFile()) {
                result = FileSelectionResult::failure(QStringLiteral("Only files on this computer can be picked."));
                break;
            }
            result.paths << url.toLocalFile();
        }
    }
    if (dialog)
        dialog->deleteLater();
    m_dialog = nullptr;
    co_return result;
}

}  // namespace gridhawk

#include "file_selection.moc"
