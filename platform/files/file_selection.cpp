/*
 * Shows the widgets file dialog for pickFiles, one dialog at a time. createDialog checks for a
 * widgets application and a main window, then builds an application-modal dialog in startFolder()
 * and stores it in m_dialog. While m_dialog is set, a further pick fails at once. pickFiles opens
 * the dialog and emits dialogOpened so tests can answer it through openDialog. It then waits on
 * DialogOutcome, turns the accepted URLs into local paths, and remembers the first path's folder
 * for the next start. m_dialog is cleared on every path that opened a dialog.
 */
#include "platform/files/file_selection.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>
#include <QWindow>

namespace gridhawk {

namespace {

// Waits for the dialog's answer; a dialog destroyed without one counts as cancelled.
class DialogOutcome : public QObject {
    Q_OBJECT
public:
    // Whichever comes first, the dialog's answer or its destruction, settles the outcome; the
    // connections end with this object, which lives only for one pick.
    explicit DialogOutcome(QFileDialog* dialog)
    {
        connect(dialog, &QDialog::finished, this, [this](int result) { finish(result == QDialog::Accepted); });
        connect(dialog, &QObject::destroyed, this, [this] { finish(false); });
    }
    bool finished = false;
    bool accepted = false;

Q_SIGNALS:
    void done();

private:
    void finish(bool wasAccepted)
    {
        // A destroyed signal after finished must neither replace the answer nor emit done a second
        // time.
        if (finished)
            return;
        finished = true;
        accepted = wasAccepted;
        Q_EMIT done();
    }
};

}  // namespace

QtFileSelectionService::QtFileSelectionService(QQuickWindow* window, QObject* parent)
    : FileSelectionService(parent), m_window(window)
{
}

QFileDialog* QtFileSelectionService::openDialog() const
{
    return qobject_cast<QFileDialog*>(m_dialog.data());
}

QString QtFileSelectionService::startFolder() const
{
    // The last folder is used only while it still exists; otherwise the pictures folder, and
    // failing that the home folder.
    if (!m_lastFolder.isEmpty() && QDir(m_lastFolder).exists())
        return m_lastFolder;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists())
        return pictures;
    return QDir::homePath();
}

QString QtFileSelectionService::createDialog(const FileSelectionRequest& request)
{
    // The widgets dialog (or the desktop's own, which it hands over to where the desktop offers
    // one) picks several files and has a path field; it needs the widgets application.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QStringLiteral("The file dialog cannot be shown: the program was started without widget support.");
    if (!m_window)
        return QStringLiteral("The file dialog cannot be shown: there is no main window.");
    // No parent widget exists because the main window is a QQuickWindow; the transient parent set
    // below keeps the dialog above it.
    auto* dialog = new QFileDialog(nullptr, request.title, startFolder());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!request.nameFilters.isEmpty())
        dialog->setNameFilters(request.nameFilters);
    dialog->setWindowModality(Qt::ApplicationModal);
    // Kept above the main window by the window manager, though the main window is no widget.
    dialog->winId();
    if (QWindow* handle = dialog->windowHandle())
        handle->setTransientParent(m_window);
    // A non-null m_dialog is what makes the next pickFiles refuse with "already open".
    m_dialog = dialog;
    return {};
}

QCoro::Task<FileSelectionResult> QtFileSelectionService::pickFiles(FileSelectionRequest request)
{
    if (m_dialog)
        co_return FileSelectionResult::failure(QStringLiteral("A file dialog is already open."));
    if (const QString error = createDialog(request); !error.isEmpty())
        co_return FileSelectionResult::failure(error);

    // The QPointer turns null if the dialog is destroyed while waiting, which the checks below
    // rely on.
    QPointer<QFileDialog> dialog = openDialog();
    DialogOutcome outcome(dialog);
    dialog->open();
    Q_EMIT dialogOpened();
    // A dialog answered during open() or dialogOpened has already emitted done, and waiting for it
    // now would never end.
    if (!outcome.finished)
        co_await qCoro(&outcome, &DialogOutcome::done);

    FileSelectionResult result;
    if (outcome.accepted && dialog) {
        const QList<QUrl> urls = dialog->selectedUrls();
        for (const QUrl& url : urls) {
            if (!url.isLocalFile()) {
                // One non-local URL fails the whole pick: failure() clears the paths gathered so
                // far. For example, a local file followed by a remote one gives no paths and this
                // error, and the last folder stays unchanged.
                result = FileSelectionResult::failure(QStringLiteral("Only files on this computer can be picked."));
                break;
            }
            result.paths << url.toLocalFile();
        }
        if (!result.paths.isEmpty())
            m_lastFolder = QFileInfo(result.paths.constFirst()).absolutePath();
    }
    if (dialog)
        dialog->deleteLater();
    // Cleared on accept, cancel, failure and destruction alike, so the next pick can open a
    // dialog.
    m_dialog = nullptr;
    co_return result;
}

}  // namespace gridhawk

#include "file_selection.moc"
