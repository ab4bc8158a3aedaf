/*
 * Checks that the device id derived from a machine-id file is 32 lowercase hex characters, differs
 * from the raw id, is the same with or without a trailing newline, and matches
 * appSpecificMachineId on the raw bytes. It also checks that distinct ids give distinct results,
 * that an empty, blank-only or missing file throws DeviceIdError, and that the real source yields
 * 32 characters where /etc/machine-id has content. Every case writes the same file in one
 * temporary folder, which writeMachineId truncates each time.
 */
#include "platform/device/device_id.h"

#include <QtTest>

using namespace gridhawk;

class TestDeviceId : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Overwrites the one machine-id file in the temporary folder and returns its path, or an empty
    // string if the file cannot be opened.
    QString writeMachineId(const QByteArray& content)
    {
        const QString path = m_dir.filePath(QStringLiteral("machine-id"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(content);
        return path;
    }

private Q_SLOTS:
    void derivedIdHidesTheMachineId()
    {
        const QByteArray raw = "4c4c4544003153108052b4c04f4e4d32";
        const QString id = MachineIdFileSource(writeMachineId(raw + '\n')).deviceId();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch());
        QVERIFY(id != QString::fromLatin1(raw));
        // Stable across reads and independent of the file's trailing newline.
        QCOMPARE(MachineIdFileSource(writeMachineId(raw)).deviceId(), id);
        // The free function on the raw bytes gives the same result as the file source, so the
        // trailing newline plays no part in the derivation.
        QCOMPARE(appSpecificMachineId(raw), id);
    }

    void differentMachinesGetDifferentIds()
    {
        // The two ids differ only in their last character.
        QVERIFY(appSpecificMachineId("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa") != appSpecificMachineId("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"));
    }

    void failures_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << true << QByteArray();
        QTest::newRow("only blanks") << true << QByteArray(" \n\t\n");
        QTest::newRow("no file") << false << QByteArray();
    }
    void failures()
    {
        QFETCH(bool, fileExists);
        QFETCH(QByteArray, content);
        // The "no file" row points at a path that is never written.
        const QString path = fileExists ? writeMachineId(content) : m_dir.filePath(QStringLiteral("missing"));
        QVERIFY_THROWS_EXCEPTION(DeviceIdError, MachineIdFileSource(path).deviceId());
    }

    void thisMachineHasAnId()
    {
        // Skipped where the file is absent or empty, the same cases that failures expects to
        // throw.
        if (!QFile::exists(QStringLiteral("/etc/machine-id")) || QFileInfo(QStringLiteral("/etc/machine-id")).size() == 0)
            QSKIP("this machine has no machine id");
        QCOMPARE(deviceIdSource().deviceId().size(), 32);
    }
};

QTEST_GUILESS_MAIN(TestDeviceId)
#include "tst_device_id.moc"
