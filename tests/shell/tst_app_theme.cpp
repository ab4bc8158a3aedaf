// The app's look as the screen shows it: control texts as written (no capitals forced by the
// style), popup lists and dialogs in the dark theme with readable entries, emoji in colour and
// avatars cut to circles. Every check reads the rendered window; the pictures are kept in
// <build>/screenshots.

#include "app/account/promo_editor_state.h"
#include "app/qml_registration.h"
#include "app/shell/app_theme.h"
#include "app/telemetry/telemetry_page_state.h"
#include "tests/support/gif_fixture_server.h"
#include "tests/support/screen_checks.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <memory>

using namespace gridhawk;
using namespace gridhawk::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Controls of every kind whose text the style draws, as the pages use them: none sets a font.
const char kControls[] = R"(
import QtQuick
import QtQuick.Controls
Page {
    width: 900; height: 700
    background: Rectangle { color: "black" }
    property alias plainDialog: plainDialog
    property alias standardDialog: standardDialog
    property alias menu: menu
    property alias picker: picker
    Column {
        spacing: 8
        Button { objectName: "button"; text: "Create Account ✅" }
        Button { objectName: "flatButton"; flat: true; text: "Already have an account?🧍" }
        ToolButton { objectName: "toolButton"; text: "Forgot Password?" }
        DelayButton { objectName: "delayButton"; text: "Hold to Reset" }
        TabBar { TabButton { objectName: "tabButton"; text: "All Items" } TabButton { text: "My Items" } }
        ComboBox { id: picker; objectName: "picker"; width: 240; model: ["Seat", "Wheel Base", "Pedals", "Shifter"] }
    }
    Menu { id: menu; y: 400; MenuItem { objectName: "menuItem"; text: "Log Out" } }
    Dialog {
        id: plainDialog
        title: "Reset overlays"
        x: 420; y: 40
        footer: DialogButtonBox {
            Button { objectName: "dialogCancel"; text: "Cancel"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { objectName: "dialogConfirm"; text: "Confirm"; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
    }
    Dialog {
        id: standardDialog
        title: "Login required"
        x: 420; y: 300
        standardButtons: Dialog.Ok | Dialog.Cancel
    }
}
)";

// The promo editor on a page of its own, for a PromoEditorState handed in as "editor".
const char kPromoEditorPage[] = R"(
import QtQuick
import QtQuick.Controls
import Gridhawk 1.0
import "qrc:/qml/account"
Page {
    id: page
    width: 700; height: 760
    background: Rectangle { color: "black" }
    property alias dialog: dialog
    required property PromoEditorState editor
    PromoEditorDialog { id: dialog; editor: page.editor }
}
)";

QObject* openPopup(QQuickItem* root, const char* name)
{
    auto* popup = root->property(name).value<QObject*>();
    if (!popup)
        return nullptr;
    QMetaObject::invokeMethod(popup, "open");
    return popup;
}

// Whether the pixel at (x, y) is `colour`, give or take what smoothing and blending change.
bool shows(const QImage& image, int x, int y, const QColor& colour)
{
    const QRgb c = image.pixel(x, y);
    return std::abs(qRed(c) - colour.red()) < 60 && std::abs(qGreen(c) - colour.green()) < 60
        && std::abs(qBlue(c) - colour.blue()) < 60;
}

// What is wrong with a round avatar drawn in `box` (a square) showing `picture` over `under`:
// "" when its middle, the middle of its edges and a point just inside the circle on the diagonal
// are the picture, and the given corners of its square and a point just outside the circle are
// what lies under it.
QString roundnessFault(const QImage& image, QRect box, const QColor& picture, const QColor& under,
                       const QList<Qt::Corner>& corners = {Qt::TopLeftCorner, Qt::TopRightCorner, Qt::BottomLeftCorner, Qt::BottomRightCorner})
{
    const QPoint centre = box.center();
    const int r = box.width() / 2;
    const auto fault = [&](QPoint p, const QColor& wanted, const char* where) {
        return shows(image, p.x(), p.y(), wanted) ? QString()
            : QStringLiteral("%1 (%2, %3) shows %4, not %5").arg(QLatin1String(where)).arg(p.x()).arg(p.y())
                  .arg(QColor(image.pixel(p)).name(), wanted.name());
    };
    QStringList faults{fault(centre, picture, "the middle"),
                       fault(QPoint(box.left() + 2, centre.y()), picture, "the left edge's middle"),
                       fault(QPoint(centre.x(), box.bottom() - 2), picture, "the bottom edge's middle"),
                       // On the diagonal, just inside the circle and just outside it.
                       fault(centre - QPoint(r * 65 / 100, r * 65 / 100), picture, "inside the circle"),
                       fault(centre - QPoint(r * 78 / 100, r * 78 / 100), under, "outside the circle")};
    for (Qt::Corner corner : corners) {
        const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
        const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
        faults << fault(QPoint(right ? box.right() - 2 : box.left() + 2, bottom ? box.bottom() - 2 : box.top() + 2), under, "a corner");
    }
    faults.removeAll(QString());
    return faults.join(u"; "_s);
}

}  // namespace

class TestAppTheme : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QObject> m_root;
    std::unique_ptr<TelemetryPageState> m_page;
    std::unique_ptr<PromoEditorState> m_editor;
    QString m_dir;

    QQuickItem* show(const QByteArray& qml, const QVariantMap& properties = {})
    {
        QQmlComponent component(m_engine.get());
        component.setData(qml, QUrl(QStringLiteral("qrc:/theme_fixture.qml")));
        m_root.reset(component.createWithInitialProperties(properties));
        auto* item = qobject_cast<QQuickItem*>(m_root.get());
        if (!item) {
            qWarning() << component.errorString();
            return nullptr;
        }
        m_window = std::make_unique<QQuickWindow>();
        m_window->setColor(Qt::black);
        m_window->resize(int(item->width()), int(item->height()));
        item->setParentItem(m_window->contentItem());
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        return item;
    }
    // The emoji's own square at the start of a line of text is drawn in colour.
    static bool startsInColour(const QImage& image, const QQuickItem* line)
    {
        const int height = int(line->height());
        return colouredPixels(image, QRect(int(line->x()), int(line->y()), height, height)) > 40;
    }
    // One emoji is one glyph: a text of the one emoji `emoji` is as wide as `reference`'s single
    // emoji, not a digit and a box or a narrow flat symbol. Empty when it is, else how wide.
    static QString widthOfOneEmoji(const QString& emoji, const QQuickItem* emojiOnly, const QQuickItem* reference)
    {
        if (std::abs(emojiOnly->implicitWidth() - reference->implicitWidth()) < reference->implicitWidth() * 0.2)
            return {};
        return QStringLiteral("%1 is %2 px wide, one emoji %3 px").arg(emoji).arg(emojiOnly->implicitWidth()).arg(reference->implicitWidth());
    }
    QImage grab(const QString& name)
    {
        QTest::qWait(50);  // lets pictures decode and popups finish opening
        const QImage image = m_window->grabWindow();
        image.save(QDir(m_dir).filePath(name));
        return image;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_dir = QStringLiteral(GRIDHAWK_BINARY_DIR "/screenshots");
        QDir().mkpath(m_dir);
        registerAllQmlTypes();
        m_engine = std::make_unique<QQmlEngine>();
        applyAppTheme(*m_engine);
    }
    void cleanup()
    {
        m_root.reset();
        m_window.reset();
        m_editor.reset();
        m_page.reset();
    }

    void controlTextsShowAsWritten_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("popup");
        QTest::newRow("button") << u"button"_s << QString();
        QTest::newRow("flat button") << u"flatButton"_s << QString();
        QTest::newRow("tool button") << u"toolButton"_s << QString();
        QTest::newRow("delay button") << u"delayButton"_s << QString();
        QTest::newRow("tab") << u"tabButton"_s << QString();
        QTest::newRow("menu item") << u"menuItem"_s << u"menu"_s;
        QTest::newRow("dialog button") << u"dialogConfirm"_s << u"plainDialog"_s;
        QTest::newRow("dialog standard button") << QString() << u"standardDialog"_s;
    }
    void controlTextsShowAsWritten()
    {
        QFETCH(QString, control);
        QFETCH(QString, popup);
        QQuickItem* root = show(kControls);
        QVERIFY(root);
        QQuickItem* item = nullptr;
        if (!popup.isEmpty()) {
            QObject* opened = openPopup(root, popup.toLatin1().constData());
            QVERIFY(opened);
            QTRY_VERIFY(opened->property("opened").toBool());
            if (control.isEmpty()) {
                // A standard button: its text ("Cancel") comes from Qt.
                auto* footer = opened->property("footer").value<QQuickItem*>();
                QVERIFY(footer);
                item = findItem(footer, [](QQuickItem* i) {
                    return i->inherits("QQuickAbstractButton") && i->property("text").toString() == u"Cancel"_s;
                });
            }
        }
        if (!item)
            item = findItem(m_window->contentItem(), [&](QQuickItem* i) { return i->objectName() == control; });
        QVERIFY2(item, qPrintable(control));
        const QString text = item->property("text").toString();
        QVERIFY(!text.isEmpty());
        const QFont font = item->property("font").value<QFont>();
        QCOMPARE(font.capitalization(), QFont::MixedCase);

        // The drawn label is as wide as the text as written, not as its capitals.
        auto* label = item->property("contentItem").value<QQuickItem*>();
        QVERIFY(label);
        QFont asWritten = font;
        asWritten.setCapitalization(QFont::MixedCase);
        QFont capitals = font;
        capitals.setCapitalization(QFont::AllUppercase);
        const qreal written = QFontMetricsF(asWritten).horizontalAdvance(text);
        QVERIFY(QFontMetricsF(capitals).horizontalAdvance(text) > written + 3);
        QVERIFY2(std::abs(label->implicitWidth() - written) < 2,
                 qPrintable(QStringLiteral("%1: drawn %2 px wide, as written %3 px").arg(text).arg(label->implicitWidth()).arg(written)));
        grab(QStringLiteral("theme_texts_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')));
    }

    // A combo box's list opens in the window's overlay, outside the page: its entries must still
    // be drawn in the page's dark theme, every one of them readable.
    void popupListEntriesAreReadable()
    {
        QQuickItem* root = show(kControls);
        QVERIFY(root);
        auto* picker = root->property("picker").value<QQuickItem*>();
        QVERIFY(picker);
        auto* popup = picker->property("popup").value<QObject*>();
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
        auto* list = popup->property("contentItem").value<QQuickItem*>();
        QVERIFY(list);
        QTRY_VERIFY(list->property("count").toInt() == 4);
        QTest::qWait(400);  // the opening transition
        const QImage image = grab(QStringLiteral("theme_popup_list.png"));
        QCOMPARE(unreadablePopupEntry(popup), QString());
    }

    // The promo editor's headings and its picture's remove button, each against what lies under it.
    void promoEditorTextsStandOut()
    {
        m_page = std::make_unique<TelemetryPageState>();
        m_page->promoAvatar = QUrl::fromLocalFile(QStringLiteral(GRIDHAWK_SOURCE_DIR "/assets/avatar1.png")).toString();
        m_editor = std::make_unique<PromoEditorState>();
        m_editor->setPageState(m_page.get());
        QQuickItem* root = show(kPromoEditorPage, {{u"editor"_s, QVariant::fromValue(m_editor.get())}});
        QVERIFY(root);
        QObject* dialog = openPopup(root, "dialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        const QColor dialogColour = dialog->property("background").value<QQuickItem*>()->property("color").value<QColor>();
        const QStringList headings{u"Brand Promo Title"_s, u"Brand Promo Description"_s, u"Brand Promo Link"_s};
        QTest::qWait(400);
        const QImage image = grab(QStringLiteral("theme_promo_editor.png"));
        for (const QString& heading : headings) {
            QQuickItem* label = findItem(m_window->contentItem(), [&](QQuickItem* i) { return i->property("text").toString() == heading; });
            QVERIFY2(label, qPrintable(heading));
            const QColor ink = label->property("color").value<QColor>();
            QVERIFY2(contrast(ink, dialogColour) >= 4.5,
                     qPrintable(QStringLiteral("%1: %2 on %3").arg(heading, ink.name(), dialogColour.name())));
            QVERIFY(inkPixels(image, sceneRect(label), dialogColour.rgb()) > 40);
        }

        // The remove button at the picture, scrolled into view.
        QQuickItem* remove = findItem(m_window->contentItem(), [](QQuickItem* i) { return i->objectName() == u"removeAvatarButton"_s; });
        QVERIFY(remove);
        auto* flickable = findItem(m_window->contentItem(), [](QQuickItem* i) { return i->inherits("QQuickFlickable"); });
        QVERIFY(flickable);
        flickable->setProperty("contentY", remove->mapToItem(flickable->childItems().first(), QPointF(0, 0)).y() - 40);
        const QColor face = remove->property("background").value<QQuickItem*>()->property("color").value<QColor>();
        const QColor glyph = remove->property("contentItem").value<QQuickItem*>()->property("color").value<QColor>();
        grab(QStringLiteral("theme_promo_editor_avatar.png"));
        QVERIFY2(face.alpha() > 200, qPrintable(QStringLiteral("the remove button's face is see-through (%1)").arg(face.name(QColor::HexArgb))));
        QVERIFY2(contrast(glyph, face) >= 3, qPrintable(QStringLiteral("✕ in %1 on %2").arg(glyph.name(), face.name())));
        auto* label = remove->property("contentItem").value<QQuickItem*>();
        QVERIFY2(label->width() >= label->implicitWidth() - 0.5 && label->height() >= label->implicitHeight() - 0.5,
                 qPrintable(QStringLiteral("✕ needs %1×%2 px, has %3×%4").arg(label->implicitWidth()).arg(label->implicitHeight()).arg(label->width()).arg(label->height())));
    }

    // Every emoji is one colour picture, as wide as any other emoji: not a grey shape, a digit
    // beside an empty keycap nor the text font's flat symbol. Those font fallback alone draws
    // wrongly (keycaps, "ℹ️") are shown as rich text that names the colour emoji family.
    void emojiAreDrawnInColour_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rich");
        QTest::newRow("orange disc") << u"🟠 Light Braking"_s << false;
        QTest::newRow("red square") << u"🟥 Heavy Braking"_s << false;
        QTest::newRow("warning with selector") << u"⚠️ Overlays not working?"_s << false;
        QTest::newRow("check mark") << u"✅ Supports .jpg"_s << false;
        QTest::newRow("keycap digit") << u"1️⃣ Go to Graphics Settings"_s << true;
        QTest::newRow("keycap hash") << u"#️⃣ Tags"_s << true;
        QTest::newRow("keycap star") << u"*️⃣ Favourites"_s << true;
        QTest::newRow("keycap without selector") << u"9⃣ Laps"_s << true;
        QTest::newRow("symbol the text font has") << u"ℹ️ Setup"_s << true;
    }
    void emojiAreDrawnInColour()
    {
        QFETCH(QString, text);
        QFETCH(bool, rich);
        QQuickItem* root = show(R"(
import QtQuick
import QtQuick.Controls
import Gridhawk 1.0
Rectangle {
    width: 500; height: 160
    color: "black"
    property alias plain: plain
    property alias label: label
    property alias emojiOnly: emojiOnly
    property alias reference: reference
    property alias named: named
    Text { id: plain; y: 0; color: "white"; font.pixelSize: 28 }
    Label { id: label; y: 40; font.pixelSize: 28 }
    // A text that names its family (here one with no emoji of its own).
    Text { id: named; y: 120; color: "white"; font: Globals.withColourEmoji(Qt.font({ family: "Nimbus Sans", pixelSize: 28 })) }
    Text { id: emojiOnly; x: 0; y: 80; color: "white"; font.pixelSize: 28 }
    Text { id: reference; x: 200; y: 80; color: "white"; font.pixelSize: 28; text: "🟠" }
}
)");
        QVERIFY(root);
        auto* plain = root->property("plain").value<QQuickItem*>();
        auto* label = root->property("label").value<QQuickItem*>();
        auto* emojiOnly = root->property("emojiOnly").value<QQuickItem*>();
        auto* reference = root->property("reference").value<QQuickItem*>();
        auto* named = root->property("named").value<QQuickItem*>();
        const QString emoji = text.left(text.indexOf(u' '));
        for (QQuickItem* item : {plain, label, named, emojiOnly}) {
            const QString shown = item == emojiOnly ? emoji : text;
            item->setProperty("textFormat", rich ? Qt::RichText : Qt::PlainText);
            item->setProperty("text", rich ? plainTextWithColourEmoji(shown) : shown);
        }
        const QImage image = grab(QStringLiteral("theme_emoji_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')));

        for (QQuickItem* item : {plain, label, named})
            QVERIFY2(startsInColour(image, item), qPrintable(text + u" is drawn without colour"_s));
        const QString wide = widthOfOneEmoji(emoji, emojiOnly, reference);
        QVERIFY2(wide.isEmpty(), qPrintable(wide));
    }

    // What a rich label made from a plain text shows: the text's characters (markup characters
    // among them), spaces and line breaks; only emoji sequences are set in the colour emoji family.
    void plainTextAsRichTextKeepsItsCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("inEmojiFont");
        QTest::newRow("markup characters") << u"Select **Taskbar settings** <b>&amp; \"x\"</b>"_s << u"Select **Taskbar settings** <b>&amp; \"x\"</b>"_s << QStringList{};
        QTest::newRow("lines and spaces") << u"Tips:\n\n•  Two  spaces\nEnd"_s << u"Tips:\n\n•  Two  spaces\nEnd"_s << QStringList{};
        QTest::newRow("keycaps") << u"1️⃣ Load\n#️⃣*️⃣ and 9⃣"_s << u"1⃣ Load\n#⃣*⃣ and 9⃣"_s << QStringList{u"1⃣"_s, u"#⃣*⃣"_s, u"9⃣"_s};
        QTest::newRow("digits that are no keycaps") << u"10 laps, 1️ lap, ⃣ alone"_s << u"10 laps, 1️ lap, ⃣ alone"_s << QStringList{};
        QTest::newRow("symbols asked for as emoji") << u"Setup ℹ️ ⚠️<b>"_s << u"Setup ℹ️ ⚠️<b>"_s << QStringList{u"ℹ"_s, u"⚠"_s};
        QTest::newRow("joined sequence") << u"🏳️‍🌈 Flags"_s << u"🏳️‍🌈 Flags"_s << QStringList{};
    }
    void plainTextAsRichTextKeepsItsCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QStringList, inEmojiFont);
        QTextDocument document;
        document.setHtml(plainTextWithColourEmoji(text));
        QCOMPARE(document.toPlainText(), shown);
        QStringList inEmojiFamily;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().fontFamilies().toStringList() == QStringList{colourEmojiFamily()})
                    inEmojiFamily << it.fragment().text();
            }
        }
        QCOMPARE(inEmojiFamily, inEmojiFont);
    }

    // Every avatar is a circle: the corners show what lies under it, the middle the picture. An
    // animated picture (a GIF, whatever its name says) plays in the circle while it is shown.
    void avatarsAreRound_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QList<QColor>>("frames");
        QImage red(64, 64, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        QTest::newRow("still") << u"red.png"_s << png << QList<QColor>{Qt::red};
        QTest::newRow("one-frame GIF") << u"still.jpg"_s << GifFixtureServer::tinyGif(255, 0, 0) << QList<QColor>{Qt::red};
        QTest::newRow("animated") << u"moving.jpg"_s << GifFixtureServer::tinyAnimatedGif({Qt::red, Qt::green}, 20)
                                  << QList<QColor>{Qt::red, Qt::green};
    }
    void avatarsAreRound()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, picture);
        QFETCH(QList<QColor>, frames);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(picture) == picture.size());
        out.close();
        QQuickItem* root = show(QStringLiteral(R"(
import QtQuick
import "qrc:/qml/shell/dashboard"
Rectangle {
    width: 200; height: 120
    color: "blue"
    property alias avatar: avatar
    RoundAvatar { id: avatar; x: 20; y: 20; width: 80; height: 80; source: "%1" }
}
)").arg(QUrl::fromLocalFile(file).toString()).toUtf8());
        QVERIFY(root);
        auto* avatar = root->property("avatar").value<QQuickItem*>();
        constexpr int kReady = 1;
        QTRY_COMPARE(avatar->property("status").toInt(), kReady);
        QCOMPARE(avatar->property("frameCount").toInt(), frames.size());
        QCOMPARE(avatar->property("playing").toBool(), frames.size() > 1);
        const QColor under = Qt::blue;
        const QRect box(20, 20, 80, 80);
        // Each frame in turn, each cut to the circle.
        for (const QColor& frame : frames) {
            QImage image;
            QTRY_VERIFY2((image = m_window->grabWindow(), shows(image, 60, 60, frame)),
                         qPrintable(QStringLiteral("the middle shows %1, not %2").arg(QColor(image.pixel(60, 60)).name(), frame.name())));
            image.save(QDir(m_dir).filePath(QStringLiteral("theme_round_avatar_%1_%2.png").arg(QString::fromLatin1(QTest::currentDataTag()), frame.name().mid(1))));
            QCOMPARE(roundnessFault(image, box, frame, under), QString());
        }
        // Out of sight, nothing moves.
        avatar->setVisible(false);
        QVERIFY(!avatar->property("playing").toBool());
        avatar->setVisible(true);
        QCOMPARE(avatar->property("playing").toBool(), frames.size() > 1);
    }

    // A picture that cannot be read leaves the empty circle and says so; nothing else breaks.
    void unreadableAvatarsShowTheEmptyCircle_data()
    {
        QTest::addColumn<QByteArray>("picture");  // empty: no file at all
        QTest::newRow("not a picture") << QByteArray("<html>not found</html>");
        QTest::newRow("GIF header only") << GifFixtureServer::tinyAnimatedGif({Qt::red, Qt::green}, 20).left(13);
        QTest::newRow("missing file") << QByteArray();
    }
    void unreadableAvatarsShowTheEmptyCircle()
    {
        QFETCH(QByteArray, picture);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"avatar.gif"_s);
        if (!picture.isEmpty()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(picture) == picture.size());
        }
        QQuickItem* root = show(QStringLiteral(R"(
import QtQuick
import "qrc:/qml/shell/dashboard"
Rectangle {
    width: 200; height: 120
    color: "blue"
    property alias avatar: avatar
    RoundAvatar { id: avatar; x: 20; y: 20; width: 80; height: 80; fill: "yellow"; source: "%1" }
}
)").arg(QUrl::fromLocalFile(file).toString()).toUtf8());
        QVERIFY(root);
        auto* avatar = root->property("avatar").value<QQuickItem*>();
        constexpr int kError = 3;
        QTRY_COMPARE(avatar->property("status").toInt(), kError);
        QCOMPARE(avatar->property("frameCount").toInt(), 0);
        QVERIFY(!avatar->property("playing").toBool());
        const QImage image = m_window->grabWindow();
        QCOMPARE(roundnessFault(image, QRect(20, 20, 80, 80), Qt::yellow, Qt::blue), QString());
    }

    // The promo editor's avatar and banner, animated pictures, play on the open dialog, the
    // avatar in its circle.
    void promoEditorPicturesPlay()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"promo.gif"_s);
        QFile out(file);
        const QByteArray gif = GifFixtureServer::tinyAnimatedGif({Qt::red, Qt::green}, 20);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(gif) == gif.size());
        out.close();
        m_page = std::make_unique<TelemetryPageState>();
        m_page->promoAvatar = QUrl::fromLocalFile(file).toString();
        m_page->promoBanner = m_page->promoAvatar;
        m_editor = std::make_unique<PromoEditorState>();
        m_editor->setPageState(m_page.get());
        QQuickItem* root = show(kPromoEditorPage, {{u"editor"_s, QVariant::fromValue(m_editor.get())}});
        QVERIFY(root);
        QObject* dialog = openPopup(root, "dialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QQuickItem* avatar = findItem(m_window->contentItem(), [](QQuickItem* i) { return i->objectName() == u"editorAvatar"_s; });
        QVERIFY(avatar);
        auto* flickable = findItem(m_window->contentItem(), [](QQuickItem* i) { return i->inherits("QQuickFlickable"); });
        QVERIFY(flickable);
        flickable->setProperty("contentY", avatar->mapToItem(flickable->childItems().first(), QPointF(0, 0)).y() - 40);
        constexpr int kReady = 1;
        QTRY_COMPARE(avatar->property("status").toInt(), kReady);
        QVERIFY(avatar->property("playing").toBool());
        // The remove button sits on the top right corner.
        const QList<Qt::Corner> corners{Qt::TopLeftCorner, Qt::BottomLeftCorner, Qt::BottomRightCorner};
        for (const QColor& frame : {QColor(Qt::red), QColor(Qt::green)}) {
            QImage image;
            QRect box;
            QTRY_VERIFY((box = sceneRect(avatar), image = m_window->grabWindow(), shows(image, box.center().x(), box.center().y(), frame)));
            image.save(QDir(m_dir).filePath(QStringLiteral("theme_promo_editor_animated_%1.png").arg(frame.name().mid(1))));
            // What lies under the avatar: the dialog just beside it.
            const QColor under = image.pixel(box.left() - 8, box.center().y());
            QCOMPARE(roundnessFault(image, box, frame, under, corners), QString());
        }
        QQuickItem* banner = findItem(m_window->contentItem(), [](QQuickItem* i) { return i->objectName() == u"editorBanner"_s; });
        QVERIFY(banner);
        for (const QColor& frame : {QColor(Qt::red), QColor(Qt::green)}) {
            QRect box;
            QImage image;
            QTRY_VERIFY((box = sceneRect(banner), image = m_window->grabWindow(), shows(image, box.center().x(), box.center().y(), frame)));
        }
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!avatar->property("playing").toBool());
        QVERIFY(!banner->property("playing").toBool());
    }
};

QTEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
