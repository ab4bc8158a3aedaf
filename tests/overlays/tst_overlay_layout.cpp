/*
 * Tests OverlayLayout against an in-memory settings store that records every key it writes, so
 * each test can check both the resulting offsets and the exact keys and order written. Each test
 * makes a fresh store and layout, sometimes seeds stored values first, then calls loadAll or a
 * single loader before acting; tests that skip loading see the built-in defaults. The helpers
 * build expected key lists from the overlays table, so the checks follow the table's save and menu
 * order rather than fixed names. Three tests build a second layout on the same store to check what
 * survives a restart, one of them through a file-backed store.
 */
#include "app/overlays/overlay_layout.h"
#include "app/overlays/overlay_table.h"
#include "platform/settings/settings_store.h"
#include "tests/support/console_capture.h"
#include "tests/support/memory_settings_store.h"

#include <QSignalSpy>
#include <QtTest>

using namespace gridhawk;
using testing::MemorySettingsStore;

namespace {

// Offset the tests expect for every overlay before anything is loaded or moved, and again after a
// reset.
const QPointF kDefault(960, 540);

// Builds "<prefix>_x" and "<prefix>_y" for each prefix in save order, x before y, which is the
// exact sequence the tests expect a full position save to write.
QStringList allPositionKeysInSaveOrder()
{
    QStringList keys;
    for (const QString& prefix : overlays::saveOrder())
        keys << prefix + QStringLiteral("_x") << prefix + QStringLiteral("_y");
    return keys;
}

// Keeps menu order, so expected lists must name overlays in the order menuKeys gives them, not the
// order they were shown.
QStringList visibleKeys(const OverlayLayout& layout)
{
    QStringList keys;
    for (const QString& key : overlays::menuKeys())
        if (layout.isVisible(key))
            keys << key;
    return keys;
}

}  // namespace

class TestOverlayLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableIsConsistent()
    {
        // Menu, paint and save orders name the same 23 overlays, each once.
        QCOMPARE(overlays::menuOrder().size(), overlays::kCount);
        QStringList menu = overlays::menuKeys();
        QStringList paint = overlays::paintOrder();
        menu.sort();
        paint.sort();
        QCOMPARE(paint, menu);
        // Runs after the sort, so any duplicate would sit next to its twin and be counted here.
        QCOMPARE(menu.removeDuplicates(), 0);
        QStringList prefixes;
        for (const OverlayInfo& info : overlays::menuOrder())
            prefixes << info.prefix;
        QStringList saved = overlays::saveOrder();
        prefixes.sort();
        saved.sort();
        QCOMPARE(saved, prefixes);
        // The lookups check that an overlay's key and its stored prefix or page field name can
        // differ, so code must go through find rather than build them from the key.
        QCOMPARE(overlays::find(QStringLiteral("Speed"))->prefix, QStringLiteral("overlay"));
        QCOMPARE(overlays::find(QStringLiteral("Standings"))->prefix, QStringLiteral("driver_overlay"));
        QCOMPARE(overlays::find(QStringLiteral("YouTubePOV"))->offsetField, QStringLiteral("youTubePovOffset"));
    }

    // The rows fix a 50-unit grid with halves rounded away from zero: 974/50 = 19.48 gives 950,
    // 975/50 = 19.5 gives 1000, and -25/50 = -0.5 gives -50. In the fractions row, 1012.4/50 =
    // 20.248 gives 1000 and 537.6/50 = 10.752 gives 550.
    void snapToGrid_data()
    {
        QTest::addColumn<QPointF>("in");
        QTest::addColumn<QPointF>("out");
        QTest::newRow("974 down") << QPointF(974, 974) << QPointF(950, 950);
        QTest::newRow("975 half up") << QPointF(975, 975) << QPointF(1000, 1000);
        QTest::newRow("-25 half away from zero") << QPointF(-25, -25) << QPointF(-50, -50);
        // Only x is negative here, so the row checks both signs at once; each axis is snapped on
        // its own.
        QTest::newRow("-24.9 to zero") << QPointF(-24.9, 24.9) << QPointF(0, 0);
        QTest::newRow("fractions") << QPointF(1012.4, 537.6) << QPointF(1000, 550);
        QTest::newRow("on grid stays") << QPointF(1500, -100) << QPointF(1500, -100);
    }
    void snapToGrid()
    {
        QFETCH(QPointF, in);
        QFETCH(QPointF, out);
        QCOMPARE(OverlayLayout::snapToGrid(in), out);
    }

    void defaultsBeforeLoading()
    {
        MemorySettingsStore store;
        OverlayLayout layout(nullptr, &store);
        QCOMPARE(visibleKeys(layout), overlays::menuKeys());
        for (const QString& key : overlays::menuKeys())
            QCOMPARE(layout.offset(key), kDefault);
        QVERIFY(!layout.overlaysLocked());
        QVERIFY(layout.snappingEnabled());
        QVERIFY(!layout.vrModeEnabled());
    }

    void drag_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("snapping");
        QTest::addColumn<QPointF>("expected");
        QTest::addColumn<bool>("saved");
        // Two moves: (+10.5, -3.25) then (+4, +0); 960 + 14.5 = 974.5, 540 - 3.25 = 536.75.
        QTest::newRow("unlocked, snapping") << false << true << QPointF(950, 550) << true;
        QTest::newRow("unlocked, no snapping keeps fractions") << false << false << QPointF(974.5, 536.75) << true;
        QTest::newRow("locked: no move, no save") << true << true << kDefault << false;
    }
    void drag()
    {
        QFETCH(bool, locked);
        QFETCH(bool, snapping);
        QFETCH(QPointF, expected);
        QFETCH(bool, saved);
        MemorySettingsStore store;
        // The lock comes from the store, so it only takes effect through loadAll below.
        if (locked)
            store.setBool(QStringLiteral("overlay_locked"), true);
        OverlayLayout layout(nullptr, &store);
        layout.loadAll();
        if (!snapping)
            layout.toggleSnapping();
        // Clears the record of writes made during setup, so only what the drag writes is compared.
        store.writtenKeys.clear();

        layout.dragUpdate(QStringLiteral("Fuel"), 10.5, -3.25);
        layout.dragUpdate(QStringLiteral("Fuel"), 4, 0);
        if (!locked)
            QCOMPARE(layout.offset(QStringLiteral("Fuel")), QPointF(974.5, 536.75));  // unsnapped while dragging
        layout.dragEnd(QStringLiteral("Fuel"));

        QCOMPARE(layout.offset(QStringLiteral("Fuel")), expected);
        // Only the dragged overlay moves; Speed stays at the default.
        QCOMPARE(layout.offset(QStringLiteral("Speed")), kDefault);
        if (saved) {
            // Every overlay is written, whichever moved, in the fixed order, x before y.
            QCOMPARE(store.writtenKeys, allPositionKeysInSaveOrder());
            QCOMPARE(store.getDouble(QStringLiteral("fuel_overlay_x")), std::optional<double>(expected.x()));
            QCOMPARE(store.getDouble(QStringLiteral("fuel_overlay_y")), std::optional<double>(expected.y()));
            // An overlay that was never moved is still written, with its default value.
            QCOMPARE(store.getDouble(QStringLiteral("driver_profile_y")), std::optional<double>(540));
        } else {
            QVERIFY(store.writtenKeys.isEmpty());
        }
    }

    void lockSavesPositionsUnlockDoesNot()
    {
        MemorySettingsStore store;
        OverlayLayout layout(nullptr, &store);
        // setOffset alone writes nothing; the positions reach the store only through the lock
        // below.
        layout.setOffset(QStringLiteral("TireWear"), QPointF(-120, 2000));

        layout.toggleLock();
        QVERIFY(layout.overlaysLocked());
        // Locking writes the lock flag first, then every position in save order.
        QCOMPARE(store.writtenKeys, QStringList{QStringLiteral("overlay_locked")} + allPositionKeysInSaveOrder());
        QCOMPARE(store.getDouble(QStringLiteral("tire_wear_x")), std::optional<double>(-120));

        store.writtenKeys.clear();
        layout.toggleLock();
        QVERIFY(!layout.overlaysLocked());
        QCOMPARE(store.writtenKeys, QStringList{QStringLiteral("overlay_locked")});
        QCOMPARE(store.getBool(QStringLiteral("overlay_locked")), std::optional<bool>(false));
    }

    void loadPositions_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QPointF>("expected");
        // Both keys must be present and hold doubles; otherwise the overlay keeps its default
        // offset.
        QTest::newRow("both keys") << QVariantMap{{"overlay_x", 100.0}, {"overlay_y", -50.0}} << "Speed" << QPointF(100, -50);
        QTest::newRow("a lone x key is ignored") << QVariantMap{{"overlay_x", 100.0}} << "Speed" << kDefault;
        QTest::newRow("a lone y key is ignored") << QVariantMap{{"fuel_overlay_y", 10.0}} << "Fuel" << kDefault;
        // Stored values are taken as they are, with no clamping to any window size.
        QTest::newRow("far outside the window") << QVariantMap{{"driver_overlay_x", 9000.5}, {"driver_overlay_y", -3000.0}}
                                                << "Standings" << QPointF(9000.5, -3000);
        QTest::newRow("wrong kind counts as missing") << QVariantMap{{"overlay_x", "100"}, {"overlay_y", 5.0}} << "Speed"
                                                      << kDefault;
    }
    void loadPositions()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, key);
        QFETCH(QPointF, expected);
        MemorySettingsStore store;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            // Doubles are stored as doubles and everything else as strings, so the last row seeds
            // a string under a position key.
            if (it.value().typeId() == QMetaType::Double)
                store.setDouble(it.key(), it.value().toDouble());
            else
                store.setString(it.key(), it.value().toString());
        }
        OverlayLayout layout(nullptr, &store);
        // Only positions are loaded here; visibility and the lock flag are not read.
        layout.loadOverlayPosition();
        QCOMPARE(layout.offset(key), expected);
    }

    void reset()
    {
        MemorySettingsStore store;
        store.setBool(QStringLiteral("overlay_locked"), true);
        // Once any visibility key is stored, overlays without one start hidden, so after loading
        // only Speed is shown.
        store.setBool(QStringLiteral("overlay_visibility_Speed"), true);
        OverlayLayout layout(nullptr, &store);
        layout.loadAll();
        layout.setOffset(QStringLiteral("Speed"), QPointF(0, 0));
        layout.setOffset(QStringLiteral("YouTubePOV"), QPointF(-500, 5000));
        // Snapping is turned off before the reset so the test can check that the reset leaves it
        // off.
        layout.toggleSnapping();
        store.writtenKeys.clear();

        // Expected to put every offset back to the default and write every position, even though
        // the layout is locked.
        layout.resetAllOverlaysToDefault();

        for (const QString& key : overlays::menuKeys())
            QCOMPARE(layout.offset(key), kDefault);
        QCOMPARE(store.writtenKeys, allPositionKeysInSaveOrder());
        QCOMPARE(store.getDouble(QStringLiteral("youtube_overlay_y")), std::optional<double>(540));
        // Lock, snapping and visibility are left alone, and the reset worked while locked.
        QVERIFY(layout.overlaysLocked());
        QVERIFY(!layout.snappingEnabled());
        QCOMPARE(visibleKeys(layout), QStringList{QStringLiteral("Speed")});
    }

    // With nothing stored, loading shows only BlackBox and writes no keys.
    void firstStartShowsOnlyBlackBoxAndWritesNothing()
    {
        MemorySettingsStore store;
        OverlayLayout layout(nullptr, &store);
        layout.loadAll();
        QCOMPARE(visibleKeys(layout), QStringList{QStringLiteral("BlackBox")});
        QCOMPARE(layout.offset(QStringLiteral("BlackBox")), kDefault);
        QVERIFY(store.writtenKeys.isEmpty());
    }

    void storedVisibilityHidesNeverStoredOverlays()
    {
        MemorySettingsStore store;
        // Only the overlay stored as true stays visible; Fuel is stored false, and all others are
        // hidden because they have no key at all.
        store.setBool(QStringLiteral("overlay_visibility_YouTubePOV"), true);
        store.setBool(QStringLiteral("overlay_visibility_Fuel"), false);
        OverlayLayout layout(nullptr, &store);
        layout.loadOverlayVisibility();
        QCOMPARE(visibleKeys(layout), QStringList{QStringLiteral("YouTubePOV")});
    }

    void firstVisibilityChangeWritesAllKeys()
    {
        MemorySettingsStore store;
        {
            OverlayLayout layout(nullptr, &store);
            layout.loadAll();
            // This is the first visibility change after a first start, so the expectation is that
            // the state of every overlay, BlackBox included, is written in menu order.
            layout.setOverlayVisible(QStringLiteral("Speed"), true);
            QCOMPARE(visibleKeys(layout), (QStringList{QStringLiteral("Speed"), QStringLiteral("BlackBox")}));
            QStringList expected;
            for (const QString& key : overlays::menuKeys())
                expected << overlays::visibilitySettingsKey(key);
            QCOMPARE(store.writtenKeys, expected);

            // Later changes write only their own key.
            store.writtenKeys.clear();
            layout.setOverlayVisible(QStringLiteral("Fuel"), true);
            QCOMPARE(store.writtenKeys, QStringList{QStringLiteral("overlay_visibility_Fuel")});
        }
        // The next start keeps BlackBox, shown by the first-start rule, on screen.
        OverlayLayout next(nullptr, &store);
        next.loadAll();
        QCOMPARE(visibleKeys(next),
                 (QStringList{QStringLiteral("Speed"), QStringLiteral("Fuel"), QStringLiteral("BlackBox")}));
    }

    void unknownOverlayNameChangesNothing()
    {
        MemorySettingsStore store;
        OverlayLayout layout(nullptr, &store);
        // The name is not in the table, so visibility, drag and save all leave the store and the
        // visibility map untouched.
        layout.setOverlayVisible(QStringLiteral("Nope"), true);
        layout.dragUpdate(QStringLiteral("Nope"), 5, 5);
        layout.dragEnd(QStringLiteral("Nope"));
        QVERIFY(store.writtenKeys.isEmpty());
        QVERIFY(!layout.overlayVisibility().contains(QStringLiteral("Nope")));
    }

    void vrModePersistsSnappingDoesNot()
    {
        MemorySettingsStore store;
        {
            OverlayLayout layout(nullptr, &store);
            layout.loadAll();
            // Only VR mode is persisted; the snapping toggle writes no key, so the next layout
            // starts with snapping on again.
            layout.toggleVrMode();
            layout.toggleSnapping();
            QVERIFY(layout.vrModeEnabled());
            QVERIFY(!layout.snappingEnabled());
            QCOMPARE(store.writtenKeys, QStringList{QStringLiteral("vr_mode_enabled")});
        }
        OverlayLayout next(nullptr, &store);
        next.loadAll();
        QVERIFY(next.vrModeEnabled());
        QVERIFY(next.snappingEnabled());
    }

    void switchingSnappingOnLeavesOffGridOverlays()
    {
        MemorySettingsStore store;
        OverlayLayout layout(nullptr, &store);
        // Snapping is off, so the drag ends at (973, 547); turning snapping back on does not move
        // overlays that are already placed.
        layout.toggleSnapping();
        layout.dragUpdate(QStringLiteral("Brake"), 13, 7);
        layout.dragEnd(QStringLiteral("Brake"));
        layout.toggleSnapping();
        QCOMPARE(layout.offset(QStringLiteral("Brake")), QPointF(973, 547));
        QCOMPARE(layout.offset(QStringLiteral("Speed")), kDefault);
    }

    void failedWriteStopsTheSaveAndKeepsMemory()
    {
        MemorySettingsStore store;
        OverlayLayout layout(nullptr, &store);
        testing::ConsoleCapture console;
        // Every write now fails, so neither the positions nor the lock flag reach the store.
        store.failWrites = true;
        layout.dragUpdate(QStringLiteral("Speed"), 100, 0);
        layout.dragEnd(QStringLiteral("Speed"));
        layout.toggleLock();
        // In memory the drag was still snapped: 1060/50 = 21.2 gives 1050 and 540/50 = 10.8 gives
        // 550, and the lock still took effect.
        QCOMPARE(layout.offset(QStringLiteral("Speed")), QPointF(1050, 550));
        QVERIFY(layout.overlaysLocked());
        QVERIFY(store.keys().isEmpty());
        // The failure is reported on the console, which is captured for the check.
        QVERIFY(console.contains(QStringLiteral("saveOverlayPosition failed: write refused")));
    }

    void positionsSurviveARestart()
    {
        // The file lives in a temporary directory that is removed when the test ends.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        {
            // Scoped so this store and layout are destroyed before the second pair reads the same
            // file.
            FileSettingsStore store(path);
            OverlayLayout layout(nullptr, &store);
            layout.loadAll();
            layout.setOverlayVisible(QStringLiteral("Throttle"), true);
            // 960-1000 = -40 and 540-600 = -60, which snap to -50 each since -0.8 and -1.2 both
            // round to -1.
            layout.dragUpdate(QStringLiteral("Throttle"), -1000, -600);
            layout.dragEnd(QStringLiteral("Throttle"));
            layout.toggleLock();
        }
        FileSettingsStore store(path);
        OverlayLayout layout(nullptr, &store);
        layout.loadAll();
        QCOMPARE(layout.offset(QStringLiteral("Throttle")), QPointF(-50, -50));
        QVERIFY(layout.overlaysLocked());
        // BlackBox stays visible because the first visibility change wrote its first-start state.
        QCOMPARE(visibleKeys(layout), (QStringList{QStringLiteral("Throttle"), QStringLiteral("BlackBox")}));
    }

    void changesAreSignalled()
    {
        MemorySettingsStore store;
        OverlayLayout layout(nullptr, &store);
        QSignalSpy offsets(&layout, &OverlayLayout::offsetsChanged);
        QSignalSpy visibility(&layout, &OverlayLayout::overlayVisibilityChanged);
        // A single dragUpdate and a single visibility change each emit exactly one change signal.
        layout.dragUpdate(QStringLiteral("Speed"), 1, 1);
        layout.setOverlayVisible(QStringLiteral("Speed"), false);
        QCOMPARE(offsets.count(), 1);
        QCOMPARE(visibility.count(), 1);
        // offsets() and overlayVisibility() are maps keyed by overlay name, holding QPointF and
        // bool values.
        QCOMPARE(layout.offsets().value(QStringLiteral("Speed")).toPointF(), QPointF(961, 541));
        QCOMPARE(layout.overlayVisibility().value(QStringLiteral("Speed")).toBool(), false);
    }
};

QTEST_GUILESS_MAIN(TestOverlayLayout)
#include "tst_overlay_layout.moc"
