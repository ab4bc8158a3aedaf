#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QFileDialog;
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

// The widgets file dialog, kept above the main window: it picks one or several files, has a path
// field and starts where the last pick was made (at first in the user's pictures folder). Where
// the desktop has its own dialog (a portal or the desktop's theme) Qt shows that one instead. It
// needs a QApplication; without one a pick is an error, not a crash.
class GRIDHAWK_PLATFORM_EXPORT QtFileSelectionService : public FileSelectionService {
    Q_OBJECT
public:
    explicit QtFileSelectionService(QQuickWindow* window, QObject* parent = nullptr);

    QCoro::Task<FileSelectionResult> pickFiles(FileSelectionRequest request) override;

    // The dialog while it is open (for tests that answer it as a user would).
    QFileDialog* openDialog() const;
    // Where the next dialog opens.
    QString startFolder() const;

Q_SIGNALS:
    void dialogOpened();

private:
    QString createDialog(const FileSelectionRequest& request);

    QPointer<QQuickWindow> m_window;
    QPointer<QObject> m_dialog;
    QString m_lastFolder;
};

}  // namespace gridhawk
