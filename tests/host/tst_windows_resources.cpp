// The Windows executable's resources: the build's resource script compiled by the cross resource
// compiler into a .res file, which is read back field by field: the version block (numbers and
// strings), the manifest and the icon group with its one picture.

#include <QProcess>
#include <QtEndian>
#include <QtTest>

namespace {

constexpr quint16 kTypeIcon = 3;
constexpr quint16 kTypeGroupIcon = 14;
constexpr quint16 kTypeVersion = 16;
constexpr quint16 kTypeManifest = 24;

struct Resource {
    quint16 type = 0;   // numeric types only (the script uses no named ones)
    quint16 id = 0;     // numeric names only
    quint16 language = 0;
    QByteArray data;
};

quint16 word(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 dword(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
qsizetype align4(qsizetype at)
{
    return (at + 3) & ~qsizetype(3);
}

// A type or name field of a resource header: 0xFFFF and a number, or a UTF-16 string (returned as
// 0: nothing here is named).
quint16 idField(const QByteArray& b, qsizetype& at)
{
    if (word(b, at) == 0xFFFF) {
        const quint16 id = word(b, at + 2);
        at += 4;
        return id;
    }
    while (word(b, at) != 0)
        at += 2;
    at += 2;
    return 0;
}

// The records of a .res file; the first, empty one marks the format and is skipped.
QList<Resource> readResources(const QByteArray& file)
{
    QList<Resource> out;
    qsizetype at = 0;
    while (at + 8 <= file.size()) {
        const quint32 dataSize = dword(file, at);
        const quint32 headerSize = dword(file, at + 4);
        qsizetype field = at + 8;
        Resource r;
        r.type = idField(file, field);
        r.id = idField(file, field);
        field = align4(field);
        r.language = word(file, field + 6);
        r.data = file.mid(at + headerSize, dataSize);
        if (dataSize > 0)
            out << r;
        at = align4(at + headerSize + dataSize);
    }
    return out;
}

// One node of a version block: its key, its value (text for text nodes, else bytes) and children.
struct VersionNode {
    QString key;
    QString text;
    QByteArray bytes;
    QList<VersionNode> children;
};

VersionNode readVersionNode(const QByteArray& b, qsizetype at)
{
    const quint16 length = word(b, at);
    const quint16 valueLength = word(b, at + 2);
    const quint16 type = word(b, at + 4);
    VersionNode node;
    qsizetype p = at + 6;
    while (word(b, p) != 0) {
        node.key += QChar(word(b, p));
        p += 2;
    }
    p = align4(p + 2);
    if (type == 1) {
        for (int i = 0; i < valueLength && word(b, p + 2 * i) != 0; ++i)
            node.text += QChar(word(b, p + 2 * i));
        p += 2 * valueLength;
    } else {
        node.bytes = b.mid(p, valueLength);
        p += valueLength;
    }
    p = align4(p);
    while (p < at + length) {
        const VersionNode child = readVersionNode(b, p);
        node.children << child;
        p = align4(p + word(b, p));
    }
    return node;
}

const VersionNode* child(const VersionNode& node, const QString& key)
{
    for (const VersionNode& c : node.children)
        if (c.key == key)
            return &c;
    return nullptr;
}

}  // namespace

class TestWindowsResources : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QList<Resource> m_resources;

    const Resource* find(quint16 type, quint16 id) const
    {
        for (const Resource& r : m_resources)
            if (r.type == type && r.id == id)
                return &r;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString res = m_dir.filePath(QStringLiteral("gridhawk.res"));
        QProcess windres;
        windres.setProcessChannelMode(QProcess::MergedChannels);
        windres.start(QStringLiteral(GRIDHAWK_WINDRES),
                      {QStringLiteral("-i"), QStringLiteral(GRIDHAWK_RESOURCE_SCRIPT), QStringLiteral("-O"),
                       QStringLiteral("res"), QStringLiteral("-o"), res});
        QVERIFY(windres.waitForFinished(60000));
        QVERIFY2(windres.exitStatus() == QProcess::NormalExit && windres.exitCode() == 0,
                 windres.readAll().constData());
        QFile file(res);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_resources = readResources(file.readAll());
        QVERIFY(!m_resources.isEmpty());
    }

    void versionBlock()
    {
        const Resource* version = find(kTypeVersion, 1);
        QVERIFY(version);
        QCOMPARE(version->language, quint16(0x0409));
        const VersionNode root = readVersionNode(version->data, 0);
        QCOMPARE(root.key, QStringLiteral("VS_VERSION_INFO"));

        // VS_FIXEDFILEINFO: signature, then file and product version 1.5.5.2 as two DWORDs each.
        const QByteArray& fixed = root.bytes;
        QCOMPARE(fixed.size(), 52);
        QCOMPARE(dword(fixed, 0), 0xFEEF04BDu);
        QCOMPARE(dword(fixed, 8), (1u << 16) | 5u);   // file version, major.minor
        QCOMPARE(dword(fixed, 12), (5u << 16) | 2u);  // file version, patch.tweak
        QCOMPARE(dword(fixed, 16), (1u << 16) | 5u);  // product version
        QCOMPARE(dword(fixed, 20), (5u << 16) | 2u);
        QCOMPARE(dword(fixed, 32), 0x40004u);  // VOS_NT_WINDOWS32
        QCOMPARE(dword(fixed, 36), 1u);        // VFT_APP

        // StringFileInfo 040904e4: exactly these entries.
        const VersionNode* strings = child(root, QStringLiteral("StringFileInfo"));
        QVERIFY(strings);
        QCOMPARE(strings->children.size(), 1);
        const VersionNode& table = strings->children.first();
        QCOMPARE(table.key, QStringLiteral("040904e4"));
        QMap<QString, QString> values;
        for (const VersionNode& entry : table.children)
            values.insert(entry.key, entry.text);
        const QMap<QString, QString> expected{
            {QStringLiteral("CompanyName"), QStringLiteral("Tallwick LLC")},
            {QStringLiteral("FileDescription"), QStringLiteral("Gridhawk Pro")},
            {QStringLiteral("FileVersion"), QStringLiteral("1.5.5.2")},
            {QStringLiteral("InternalName"), QStringLiteral("Gridhawk")},
            {QStringLiteral("OriginalFilename"), QStringLiteral("Gridhawk.exe")},
            {QStringLiteral("ProductName"), QStringLiteral("Gridhawk Pro")},
            {QStringLiteral("ProductVersion"), QStringLiteral("1.5.5.2")},
        };
        QCOMPARE(values, expected);

        // VarFileInfo: the one translation, language 0409 with code page 04e4.
        const VersionNode* vars = child(root, QStringLiteral("VarFileInfo"));
        QVERIFY(vars);
        const VersionNode* translation = child(*vars, QStringLiteral("Translation"));
        QVERIFY(translation);
        QCOMPARE(translation->bytes.size(), 4);
        QCOMPARE(word(translation->bytes, 0), quint16(0x0409));
        QCOMPARE(word(translation->bytes, 2), quint16(0x04e4));
    }

    void manifest()
    {
        const Resource* manifest = find(kTypeManifest, 1);
        QVERIFY(manifest);
        const QString text = QString::fromUtf8(manifest->data);
        QVERIFY2(text.contains(QStringLiteral("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral(">PerMonitorV2</dpiAwareness>")));
        QVERIFY(text.contains(QStringLiteral("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>")));
    }

    void iconGroup()
    {
        const Resource* group = find(kTypeGroupIcon, 101);
        QVERIFY(group);
        const QByteArray& g = group->data;
        QCOMPARE(word(g, 0), quint16(0));  // reserved
        QCOMPARE(word(g, 2), quint16(1));  // icons
        QCOMPARE(word(g, 4), quint16(1));  // one picture
        QCOMPARE(g.size(), 6 + 14);
        QCOMPARE(quint8(g.at(6)), quint8(48));  // width
        QCOMPARE(quint8(g.at(7)), quint8(48));  // height
        QCOMPARE(word(g, 10), quint16(1));      // planes
        QCOMPARE(word(g, 12), quint16(32));     // bits per pixel
        const quint32 bytes = dword(g, 14);
        const quint16 pictureId = word(g, 18);

        // The picture itself: a 48 x 48 bitmap of 32-bit colour (the height counts the mask too).
        const Resource* picture = find(kTypeIcon, pictureId);
        QVERIFY(picture);
        QCOMPARE(quint32(picture->data.size()), bytes);
        const QByteArray& p = picture->data;
        QCOMPARE(dword(p, 0), 40u);
        QCOMPARE(qint32(dword(p, 4)), 48);
        QCOMPARE(qint32(dword(p, 8)), 96);
        QCOMPARE(word(p, 14), quint16(32));
        // The picture is not empty: some pixel is opaque.
        bool opaque = false;
        for (qsizetype px = 40; px + 3 < 40 + 48 * 48 * 4; px += 4)
            opaque = opaque || quint8(p.at(px + 3)) == 0xFF;
        QVERIFY(opaque);
    }
};

QTEST_GUILESS_MAIN(TestWindowsResources)
#include "tst_windows_resources.moc"
