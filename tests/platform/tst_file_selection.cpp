// The file dialog behind the file-selection service, answered as a user answers it: names typed
// into its path field, then its accept button.

#include "platform/core/async.h"
#include "platform/files/file_selection.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace gridhawk;

// Each test gets a fresh shown window and a service built on it (init), both dropped in cleanup;
// the service is destroyed first so it never outlives the window it was given.
class FileSelectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QtFileSelectionService> service;

    // Starts a pick and returns once its dialog is open (or the pick has already answered).
    struct Pick {
        // Stays empty while the dialog is open; shared between the test and the detached
        // coroutine, so it outlives startPick's return.
        std::optional<FileSelectionResult> result;
    };
    std::shared_ptr<Pick> startPick(FileSelectionRequest request)
    {
        auto pick = std::make_shared<Pick>();
        // The coroutine takes the service, request and pick as parameters, not lambda captures:
        // captures live in the lambda object, which dies at the end of the statement, while
        // parameters are copied into the coroutine frame.
        auto task = [](QtFileSelectionService* files, FileSelectionRequest request, std::shared_ptr<Pick> pick) -> QCoro::Task<> {
            auto inner = files->pickFiles(std::move(request));
            pick->result = co_await std::move(inner);
        };
        // The spy exists before the pick starts, so a dialogOpened emitted during startDetached is
        // not missed.
        QSignalSpy opened(service.get(), &QtFileSelectionService::dialogOpened);
        startDetached(task(service.get(), std::move(request), pick), QStringLiteral("pick"));
        // A pick can answer at once, as a second pick does with its error, and then there is no
        // dialog to wait for.
        if (!pick->result)
            [&] { QTRY_VERIFY(opened.count() == 1 || pick->result); }();
        return pick;
    }

    // Types `names` into the open dialog's path field and presses its accept button.
    static void typeAndAccept(QFileDialog* dialog, const QString& folder, const QString& names)
    {
        // Typed names are relative, so the folder must be set first for them to resolve to the
        // files made in it.
        dialog->setDirectory(folder);
        // These object names belong to Qt's widget file dialog, which initTestCase forces.
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        QVERIFY(field->isVisible());
        field->setText(names);
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        QPushButton* open = buttons->button(QDialogButtonBox::Open);
        QVERIFY(open);
        // The accept button is enabled by the dialog only after it reacts to the typed text, so
        // this waits for that.
        QTRY_VERIFY(open->isEnabled());
        open->click();
    }
    static QStringList makeFiles(const QTemporaryDir& dir, const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names) {
            QFile file(dir.filePath(name));
            // Opening for writing creates an empty file; the QFile closes it at the end of each
            // iteration.
            file.open(QIODevice::WriteOnly);
            paths << QFileInfo(file).absoluteFilePath();
        }
        return paths;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The widgets dialog the program falls back to on every desktop; a desktop's own dialog
        // cannot be answered by a test.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }
    void init()
    {
        window = std::make_unique<QQuickWindow>();
        window->resize(640, 480);
        window->show();
        service = std::make_unique<QtFileSelectionService>(window.get());
    }
    void cleanup()
    {
        service.reset();
        window.reset();
    }

    void pickedFilesArePaths_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        // One name typed as it is; several names go in double quotes, separated by spaces, in the
        // one field.
        QTest::newRow("one") << false << u"lap.png"_qs << QStringList{u"lap.png"_qs};
        QTest::newRow("several") << true << u"\"lap.png\" \"pit.jpg\""_qs << QStringList{u"lap.png"_qs, u"pit.jpg"_qs};
    }
    void pickedFilesArePaths()
    {
        QFETCH(bool, multiple);
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QStringList all = makeFiles(dir, {u"lap.png"_qs, u"pit.jpg"_qs});
        auto pick = startPick({u"Choose pictures"_qs, {u"Images (*.png *.jpg)"_qs}, multiple});
        // If the pick already answered, the failure message shows its error.
        QVERIFY2(!pick->result, qPrintable(pick->result ? pick->result->error : QString()));
        QFileDialog* dialog = service->openDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), u"Choose pictures"_qs);
        QCOMPARE(dialog->nameFilters(), QStringList{u"Images (*.png *.jpg)"_qs});
        // The multiple flag of the request chooses between the dialog's single- and several-file
        // modes.
        QCOMPARE(dialog->fileMode(), multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        QCOMPARE(dialog->windowHandle()->transientParent(), window.get());
        typeAndAccept(dialog, dir.path(), typed);
        QTRY_VERIFY(pick->result.has_value());
        QCOMPARE(pick->result->error, QString());
        QStringList paths = pick->result->paths;
        // Only file names are compared, since the result holds full paths into the temporary
        // folder.
        for (QString& path : paths)
            path = QFileInfo(path).fileName();
        QCOMPARE(paths, expected);
        // Once the pick answered, the service reports no open dialog.
        QVERIFY(!service->openDialog());
    }

    // The first dialog opens in the pictures (or home) folder, not in the working folder; the next
    // one where the last pick was made.
    void dialogStartsWhereTheLastPickWasMade()
    {
        QTemporaryDir dir;
        makeFiles(dir, {u"lap.png"_qs});
        // Making the temporary folder the working folder lets the next checks prove the dialog
        // does not start there.
        QVERIFY(QDir::setCurrent(dir.path()));
        // Expected start: the pictures location when it is non-empty and exists, otherwise the
        // home folder.
        QCOMPARE(service->startFolder(), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).isEmpty()
                                             || !QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).exists()
                                         ? QDir::homePath()
                                         : QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
        QVERIFY(service->startFolder() != dir.path());
        auto pick = startPick({});
        QVERIFY(service->openDialog());
        QCOMPARE(QDir(service->openDialog()->directory()).absolutePath(), QDir(service->startFolder()).absolutePath());
        typeAndAccept(service->openDialog(), dir.path(), u"lap.png"_qs);
        QTRY_VERIFY(pick->result.has_value());
        // After an accepted pick the start folder becomes that pick's folder, in absolute form.
        QCOMPARE(service->startFolder(), QFileInfo(dir.path()).absoluteFilePath());
        auto next = startPick({});
        QCOMPARE(QDir(service->openDialog()->directory()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        // Rejecting ends the second pick, so no dialog is left open when cleanup runs.
        service->openDialog()->reject();
        QTRY_VERIFY(next->result.has_value());
    }

    void rejectedDialogGivesNothingAndASecondPickMeanwhileFails()
    {
        auto pick = startPick({});
        QVERIFY(!pick->result);
        auto second = startPick({});
        // While a dialog is open, a second pick answers straight away with an error and leaves the
        // first dialog alone.
        QVERIFY(second->result);
        QCOMPARE(second->result->error, QStringLiteral("A file dialog is already open."));
        service->openDialog()->reject();
        QTRY_VERIFY(pick->result.has_value());
        // A rejected dialog yields a cancelled result, not an error.
        QVERIFY(pick->result->cancelled());
        QVERIFY(!service->openDialog());
    }

    void withoutMainWindowIsAnError()
    {
        // Without a window no dialog is made; runTask drives the task until it returns its error.
        QtFileSelectionService files(nullptr);
        auto task = files.pickFiles({});
        const FileSelectionResult result = testing::runTask(std::move(task));
        QCOMPARE(result.error, QStringLiteral("The file dialog cannot be shown: there is no main window."));
    }
};

// QTEST_MAIN, unlike the GUI-less mains elsewhere, creates the application object the widget
// dialog needs.
QTEST_MAIN(FileSelectionTest)
#include "tst_file_selection.moc"
