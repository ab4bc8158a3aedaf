// Qt Quick Test of the driver, visor, trophy, black-box and promo overlays on the telemetry page,
// in layout and race mode; with GRIDHAWK_SCREENSHOT_DIR set it keeps pictures of them.

#include "tests/support/memory_settings_store.h"
#include "tests/support/telemetry_qml_setup.h"

#include <QProcess>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQuickTest>

// Lets the test start from an empty settings store (a first start).
class SettingsReset : public QObject {
    Q_OBJECT
public:
    explicit SettingsReset(gridhawk::testing::MemorySettingsStore& store) : m_store(store) {}
    Q_INVOKABLE void clear()
    {
        m_store.clear();
    }

private:
    gridhawk::testing::MemorySettingsStore& m_store;
};

// Promo pictures as the profile stores them: an animated GIF under a ".jpg" name.
class PromoPictures : public QObject {
    Q_OBJECT
public:
    // Three frames of different colours, `width` x `height`; its address, or "" when ImageMagick
    // could not draw it.
    Q_INVOKABLE QString animatedGif(const QString& name, int width, int height)
    {
        const QString path = m_dir.filePath(name);
        QProcess convert;
        convert.start(QStringLiteral("convert"),
                      {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(width).arg(height), QStringLiteral("xc:#D50000"),
                       QStringLiteral("xc:#2962FF"), QStringLiteral("xc:#00C853"), QStringLiteral("-set"),
                       QStringLiteral("delay"), QStringLiteral("10"), QStringLiteral("-loop"), QStringLiteral("0"),
                       QStringLiteral("gif:") + path});
        const bool drawn = convert.waitForFinished(60'000) && convert.exitCode() == 0;
        return drawn ? QUrl::fromLocalFile(path).toString() : QString();
    }

private:
    QTemporaryDir m_dir;
};

class Setup : public gridhawk::testing::TelemetryQmlSetup {
    Q_OBJECT

protected:
    void addToContext(QQmlContext* context) override
    {
        context->setContextProperty(QStringLiteral("settingsReset"), new SettingsReset(settingsStore()));
        context->setContextProperty(QStringLiteral("promoPictures"), new PromoPictures);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_driver_overlays_qml, Setup)
#include "tst_driver_overlays_qml.moc"
