#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QQuickWindow;

namespace gridhawk {

// What the user is asked to pick.
struct FileSelectionRequest {
    QString title;
    // Qt name filters, e.g. "Images (*.png *.jpg)"; empty: any file.
    QStringList nameFilters;
    bool multiple = false;
};

// The answer of one pick: the local paths, nothing when the user cancelled, or why no dialog could
// be shown.
struct FileSelectionResult {
    QStringList paths;
    QString error;

    bool failed() const { return !error.isEmpty(); }
    bool cancelled() const { return error.isEmpty() && paths.isEmpty(); }
    static FileSelectionResult failure(const QString& why) { return {{}, why}; }
};

// The file-selection service (registered as "file_selection"). One dialog at a time; a second
// pick while one is open fails instead of stacking dialogs.
class GRIDHAWK_PLATFORM_EXPORT FileSelectionService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<FileSelectionResult> pickFiles(FileSelectionRequest request) = 0;
};

// Qt Quick's file dialog over the main window. Its non-native form is QML that imports modules of
// its own; when one of them is missing, creating the dialog brings the program down inside Qt, so
// those imports are tried first and a failure is reported as an error.
class GRIDHAWK_PLATFORM_EXPORT QtFileSelectionService : public FileSelectionService {
    Q_OBJECT
public:
    explicit QtFileSelectionService(QQuickWindow* window, QObject* parent = nullptr);

    QCoro::Task<FileSelectionResult> pickFiles(FileSelectionRequest request) override;

    // The QML modules the dialog loads.
    static QStringList requiredModules();
    // Tests name a module that is not installed to see the failure path.
    void setRequiredModules(const QStringList& modules) { m_modules = modules; m_modulesChecked = false; }

    // The dialog while it is open (for tests that answer it as a user would).
    QObject* openDialog() const { return m_dialog; }

Q_SIGNALS:
    void dialogOpened();

private:
    QString checkModules();
    QString createDialog(const FileSelectionRequest& request);

    QPointer<QQuickWindow> m_window;
    QStringList m_modules;
    bool m_modulesChecked = false;
    QPointer<QObject> m_dialog;
};

}  // namespace gridhawk
