// The Qt file dialog behind the file-selection service, in a real window with a real QML engine.

#include "platform/core/async.h"
#include "platform/files/file_selection.h"
#include "tests/support/run_task.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

using namespace gridhawk;

class FileSelectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQuickView> view;
    std::unique_ptr<QtFileSelectionService> service;

    // Starts a pick and returns once its dialog is open (or the pick has already answered).
    struct Pick {
        std::optional<FileSelectionResult> result;
    };
    std::shared_ptr<Pick> startPick(FileSelectionRequest request)
    {
        auto pick = std::make_shared<Pick>();
        auto task = [](QtFileSelectionService* files, FileSelectionRequest request, std::shared_ptr<Pick> pick) -> QCoro::Task<> {
            auto inner = files->pickFiles(std::move(request));
            pick->result = co_await std::move(inner);
        };
        QSignalSpy opened(service.get(), &QtFileSelectionService::dialogOpened);
        startDetached(task(service.get(), std::move(request), pick), QStringLiteral("pick"));
        if (!pick->result)
            [&] { QTRY_VERIFY(opened.count() == 1 || pick->result); }();
        return pick;
    }

    // The dialog as drawn in the window (Qt Quick's own file dialog).
    QObject* shownDialog() const
    {
        for (QObject* object : view->findChildren<QObject*>()) {
            if (object->inherits("QQuickFileDialogImpl"))
                return object;
        }
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        view = std::make_unique<QQuickView>();
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent root(view->engine());
        root.setData("import QtQuick\nItem { width: 640; height: 480 }\n", QUrl());
        auto* item = qobject_cast<QQuickItem*>(root.create());
        QVERIFY(item);
        item->setParentItem(view->contentItem());
        view->resize(640, 480);
        view->show();
        service = std::make_unique<QtFileSelectionService>(view.get());
    }
    void cleanup()
    {
        service.reset();
        view.reset();
    }

    void acceptedDialogGivesTheLocalPath()
    {
        QTemporaryDir dir;
        const QString picked = dir.filePath(QStringLiteral("lap.png"));
        QFile(picked).open(QIODevice::WriteOnly);
        auto pick = startPick({QStringLiteral("Choose a picture"), {QStringLiteral("Images (*.png)")}, false});
        QVERIFY2(!pick->result, qPrintable(pick->result ? pick->result->error : QString()));
        QObject* dialog = service->openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Choose a picture"));
        QCOMPARE(dialog->property("nameFilters").toStringList(), QStringList{QStringLiteral("Images (*.png)")});
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(dir.path()));
        // The user picks the file in the dialog shown in the window and presses its accept button.
        QObject* shown = nullptr;
        QTRY_VERIFY((shown = shownDialog()) != nullptr);
        shown->setProperty("selectedFile", QUrl::fromLocalFile(picked));
        QMetaObject::invokeMethod(shown, "accept");
        QTRY_VERIFY(pick->result.has_value());
        QCOMPARE(pick->result->error, QString());
        QCOMPARE(pick->result->paths, QStringList{picked});
        QVERIFY(!service->openDialog());
    }

    void rejectedDialogGivesNothingAndASecondPickMeanwhileFails()
    {
        auto pick = startPick({});
        QVERIFY(!pick->result);
        auto second = startPick({});
        QVERIFY(second->result);
        QCOMPARE(second->result->error, QStringLiteral("A file dialog is already open."));
        QMetaObject::invokeMethod(service->openDialog(), "reject");
        QTRY_VERIFY(pick->result.has_value());
        QVERIFY(pick->result->cancelled());
        QVERIFY(!service->openDialog());
    }

    void missingDialogModuleIsAnErrorNotACrash()
    {
        service->setRequiredModules(QtFileSelectionService::requiredModules() << QStringLiteral("Gridhawk.NotInstalled"));
        auto pick = startPick({});
        QVERIFY(pick->result);
        QVERIFY(pick->result->failed());
        QVERIFY2(pick->result->error.startsWith(QStringLiteral("The file dialog cannot be shown: ")), qPrintable(pick->result->error));
        QVERIFY2(pick->result->error.contains(QStringLiteral("Gridhawk.NotInstalled")), qPrintable(pick->result->error));
        QVERIFY(!service->openDialog());
    }

    void windowWithoutScreenIsAnError()
    {
        QQuickWindow bare;
        QtFileSelectionService files(&bare);
        FileSelectionResult result;
        auto task = files.pickFiles({});
        result = testing::runTask(std::move(task));
        QCOMPARE(result.error, QStringLiteral("The file dialog cannot be shown: the window has no screen yet."));
    }
};

QTEST_MAIN(FileSelectionTest)
#include "tst_file_selection.moc"
