#include "tests/support/screen_sweep.h"

#include "app/shell/app_theme.h"
#include "tests/support/screen_checks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace gridhawk::testing {

namespace {

constexpr double kMinimumContrast = 3.0;
// Glyph pixels that must stand out before a text counts as legible: a few, so that one stray
// anti-aliased pixel does not pass a text that cannot be read.
constexpr int kMinimumGlyphPixels = 4;
constexpr double kTolerance = 1.0;

QList<QQuickItem*> itemsUnder(QQuickItem* root)
{
    QList<QQuickItem*> out{root};
    for (qsizetype i = 0; i < out.size(); ++i)
        out << out.at(i)->childItems();
    return out;
}

bool isText(const QQuickItem* item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
}

// The characters a text item draws. A control's label (QQuickMnemonicLabel) keeps the text it was
// given in its own "text" property and draws that text with each "&" taken as a shortcut mark, so
// the text drawn is read from the plain text item it is.
QString drawnText(const QQuickItem* item)
{
    const QMetaObject* type = item->metaObject();
    while (type && qstrcmp(type->className(), "QQuickText") != 0)
        type = type->superClass();
    if (!type)
        return item->property("text").toString();
    return type->property(type->indexOfProperty("text")).read(item).toString();
}

// Whether a text item draws its text as markup: rich or styled text, or automatic text that looks
// like markup (the text items' default).
bool drawsMarkup(const QQuickItem* item)
{
    const QVariant format = item->property("textFormat");
    if (!format.isValid())
        return false;  // a field: always drawn as typed
    switch (format.toInt()) {
    case Qt::PlainText:
        return false;
    case Qt::AutoText:
        return Qt::mightBeRichText(drawnText(item));
    default:
        return true;
    }
}

// What the text item reads as on screen.
QString shownText(const QQuickItem* item)
{
    if (!drawsMarkup(item))
        return drawnText(item);
    QTextDocument document;
    document.setHtml(drawnText(item));
    return document.toPlainText();
}

// A text of emoji only (a picture in the emoji font's own colours).
bool isEmojiOnly(const QString& text)
{
    bool any = false;
    const QList<uint> points = text.trimmed().toUcs4();
    for (qsizetype i = 0; i < points.size(); ++i) {
        const uint c = points.at(i);
        if (c == 0xFE0F || c == 0x200D || c == 0x20E3 || (c >= 0x1F3FB && c <= 0x1F3FF))
            continue;
        const bool presented = i + 1 < points.size() && points.at(i + 1) == 0xFE0F;
        if ((c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || presented)
            any = true;
        else
            return false;
    }
    return any;
}

// The first emoji sequence of `text` that `font` draws wrongly: a keycap not set in the colour
// emoji family alone (drawn as its digit beside an empty keycap), or a symbol asked for as emoji
// that the font's own family has (drawn flat); empty when there is none.
QString emojiDrawnWrongly(const QString& text, const QFont& font)
{
    const bool emojiFont = font.families().value(0, font.family()) == colourEmojiFamily();
    if (emojiFont)
        return {};
    const QRawFont own = QRawFont::fromFont(font);
    for (auto it = colourEmojiSequence().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.hasCaptured(1) || own.supportsCharacter(match.captured(2).toUcs4().value(0)))
            return match.captured();
    }
    return {};
}

// The first emoji sequence a text item draws wrongly, run by run of its rich text.
QString emojiDrawnWrongly(const QQuickItem* item)
{
    const QString text = item->property("text").toString();
    const QFont font = item->property("font").value<QFont>();
    // Only rich text can name a family for part of a text (styled text has no font families).
    if (item->property("textFormat").toInt() != Qt::RichText)
        return emojiDrawnWrongly(text, font);
    QTextDocument document;
    document.setHtml(text);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QString wrong = emojiDrawnWrongly(fragment.fragment().text(), fragment.fragment().charFormat().font().resolve(font));
            if (!wrong.isEmpty())
                return wrong;
        }
    }
    return {};
}

// A pixel drawn in colour that stands apart from the background's colour.
bool colourfulAgainst(QColor pixel, QColor background)
{
    const int distance = std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green())
                       + std::abs(pixel.blue() - background.blue());
    if (pixel.hsvSaturationF() < 0.35 || pixel.valueF() < 0.25 || distance < 120)
        return false;
    // On a coloured background a pixel of the same hue is the glyph's edge blending into it.
    if (background.hsvSaturationF() < 0.25)
        return true;
    const int hues = std::abs(pixel.hsvHue() - background.hsvHue());
    return std::min(hues, 360 - hues) >= 30;
}

double effectiveOpacity(const QQuickItem* item)
{
    double opacity = 1.0;
    for (const QQuickItem* i = item; i; i = i->parentItem())
        opacity *= i->opacity();
    return opacity;
}

bool contains(const QRectF& outer, const QRectF& inner)
{
    return inner.left() >= outer.left() - kTolerance && inner.top() >= outer.top() - kTolerance
        && inner.right() <= outer.right() + kTolerance && inner.bottom() <= outer.bottom() + kTolerance;
}

QRectF sceneBox(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The rectangle that scrolling areas (clipped flickables) let be seen, and the one other clipping
// ancestors let be seen.
struct Clips {
    QRectF viewport;
    QRectF clip;
};

Clips clipsOf(const QQuickItem* item, const QRectF& window)
{
    // Only scrolling areas hide a text to be seen at another position: a text running past the
    // window's edge is off the window, not scrolled away.
    Clips clips{QRectF(-1e6, -1e6, 2e6, 2e6), window};
    for (const QQuickItem* i = item->parentItem(); i; i = i->parentItem()) {
        if (!i->clip())
            continue;
        const QRectF rect = sceneBox(i);
        if (i->property("marquee").toBool()) {
            // A text running through a window sideways: scrolled along it, cut off across it.
            clips.viewport = clips.viewport.intersected(QRectF(rect.left(), -1e6, rect.width(), 2e6));
            clips.clip = clips.clip.intersected(QRectF(-1e6, rect.top(), 2e6, rect.height()));
        } else if (i->inherits("QQuickFlickable") || i->inherits("QQuickScrollView")) {
            // Only along the directions it scrolls: across them it cuts off like any container.
            const auto* flickable = i->inherits("QQuickFlickable") ? i : i->findChild<QQuickItem*>();
            const bool vertical = !flickable || flickable->property("contentHeight").toReal() > flickable->height() + 1;
            const bool horizontal = flickable && flickable->property("contentWidth").toReal() > flickable->width() + 1;
            const QRectF open(horizontal ? rect.left() : -1e6, vertical ? rect.top() : -1e6,
                              horizontal ? rect.width() : 2e6, vertical ? rect.height() : 2e6);
            const QRectF across(horizontal ? -1e6 : rect.left(), vertical ? -1e6 : rect.top(),
                                horizontal ? 2e6 : rect.width(), vertical ? 2e6 : rect.height());
            clips.viewport = clips.viewport.intersected(open);
            clips.clip = clips.clip.intersected(across);
        } else {
            clips.clip = clips.clip.intersected(rect);
        }
    }
    return clips;
}

QString describe(const QQuickItem* item)
{
    QString text = QString::fromLatin1(item->metaObject()->className());
    if (!item->objectName().isEmpty())
        text += QLatin1Char(' ') + item->objectName();
    const QString shown = item->property("text").toString();
    if (!shown.isEmpty())
        text += QStringLiteral(" \"%1\"").arg(shown.left(60));
    for (const QQuickItem* i = item->parentItem(); i; i = i->parentItem()) {
        if (!i->objectName().isEmpty()) {
            text += QStringLiteral(" in ") + i->objectName();
            break;
        }
    }
    return text;
}

bool isInteractive(const QQuickItem* item)
{
    if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox") || item->inherits("QQuickSlider")
        || item->inherits("QQuickSpinBox"))
        return true;
    if (item->inherits("QQuickMouseArea"))
        return item->property("acceptedButtons").toInt() != 0;
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) {
        const QQuickItem* parent = item->parentItem();
        return !item->property("readOnly").toBool()
            && !(parent && (parent->inherits("QQuickComboBox") || parent->inherits("QQuickSpinBox")));
    }
    return false;
}

bool isAncestor(const QQuickItem* ancestor, const QQuickItem* item)
{
    for (const QQuickItem* i = item->parentItem(); i; i = i->parentItem()) {
        if (i == ancestor)
            return true;
    }
    return false;
}

// Where the item is drawn among everything: per level from the window's root, its place among its
// siblings by z, then by order.
QList<QPair<double, int>> paintPath(const QQuickItem* item)
{
    QList<QPair<double, int>> path;
    for (const QQuickItem* i = item; i->parentItem(); i = i->parentItem()) {
        const QList<QQuickItem*> siblings = i->parentItem()->childItems();
        path.prepend({i->z(), int(siblings.indexOf(const_cast<QQuickItem*>(i)))});
    }
    return path;
}

bool drawnAbove(const QQuickItem* a, const QQuickItem* b)
{
    return paintPath(a) > paintPath(b);
}

// Where the text's glyphs are drawn, in the item's coordinates: its content box placed inside the
// padding by its alignment.
QRectF textBox(const QQuickItem* text)
{
    const qreal left = text->property("leftPadding").toReal();
    const qreal top = text->property("topPadding").toReal();
    const qreal availableWidth = text->width() - left - text->property("rightPadding").toReal();
    const qreal availableHeight = text->height() - top - text->property("bottomPadding").toReal();
    const qreal width = text->property("contentWidth").toReal();
    const qreal height = text->property("contentHeight").toReal();
    const int h = text->property("effectiveHorizontalAlignment").toInt();
    const int v = text->property("verticalAlignment").toInt();
    qreal x = left;
    if (h & Qt::AlignRight)
        x += availableWidth - width;
    else if (h & Qt::AlignHCenter)
        x += (availableWidth - width) / 2;
    qreal y = top;
    if (v & Qt::AlignBottom)
        y += availableHeight - height;
    else if (v & Qt::AlignVCenter)
        y += (availableHeight - height) / 2;
    return {x, y, width, height};
}

// A box drawn around what is inside it: a rectangle with a fill or a border, or an overlay of
// the telemetry page. A text reaching past one lies over whatever is next to it.
bool isDrawnBox(const QQuickItem* item)
{
    if (item->objectName().startsWith(QLatin1String("overlay_")))
        return true;
    if (!item->inherits("QQuickRectangle") || item->width() < 1 || item->height() < 1)
        return false;
    const QColor fill = item->property("color").value<QColor>();
    const auto* border = item->property("border").value<QObject*>();
    return fill.alpha() > 0 || (border && border->property("width").toReal() > 0 && border->property("color").value<QColor>().alpha() > 0);
}

// The first drawn box around `text` whose edge its glyphs cross, or none.
const QQuickItem* boxLeft(const QQuickItem* text, const QRectF& glyphs)
{
    for (const QQuickItem* i = text->parentItem(); i; i = i->parentItem()) {
        if (isDrawnBox(i) && !contains(sceneBox(i), glyphs))
            return i;
    }
    return nullptr;
}

bool usable(const QQuickItem* item)
{
    return item->isVisible() && item->isEnabled() && effectiveOpacity(item) >= 0.1 && item->width() > 0 && item->height() > 0;
}

}  // namespace

ScreenSweep::ScreenSweep(QQuickWindow& window, QString screenshotDir) : m_window(window), m_dir(std::move(screenshotDir))
{
    QDir().mkpath(m_dir);
}

void ScreenSweep::settle(const QList<QQuickItem*>& roots)
{
    const auto loading = [&] {
        for (QQuickItem* root : roots) {
            for (QQuickItem* item : itemsUnder(root)) {
                if (pictureLoading(item))
                    return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!loading(), 10000);
    // Layouts and bindings settle on the event loop; transitions of popups and pages run on it.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(15);
    }
}

QImage ScreenSweep::grab()
{
    QImage image = m_window.grabWindow();
    return image.convertToFormat(QImage::Format_RGB32);
}

void ScreenSweep::checkText(const QString& name, QQuickItem* text, const QRectF& rect, const QImage& image, QStringList& failures)
{
    for (const SweepException& exception : std::as_const(m_exceptions)) {
        if (exception.applies(text, name))
            return;
    }
    const QRect area = rect.toAlignedRect().intersected(image.rect());
    if (area.isEmpty())
        return;
    // The local background: the commonest colour in the text's own box (glyphs cover less of it).
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[line[x] & 0xF0F0F0];
    }
    QRgb bucket = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            bucket = it.key();
        }
    }
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if ((line[x] & 0xF0F0F0) == bucket) {
                r += qRed(line[x]);
                g += qGreen(line[x]);
                b += qBlue(line[x]);
                ++n;
            }
        }
    }
    const QColor background(int(r / n), int(g / n), int(b / n));
    // Emoji are pictures in their own colours: one stands out by its lightness or by its colours
    // (a grey one, drawn by a monochrome fallback font, has only its lightness).
    const bool emoji = isEmojiOnly(text->property("text").toString());
    int standing = 0;
    int colourful = 0;
    double strongest = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = QColor::fromRgb(line[x]);
            const double ratio = contrast(pixel, background);
            strongest = std::max(strongest, ratio);
            if (ratio >= kMinimumContrast)
                ++standing;
            if (emoji && colourfulAgainst(pixel, background))
                ++colourful;
        }
    }
    if (emoji && colourful >= kMinimumGlyphPixels)
        return;
    if (standing < kMinimumGlyphPixels && qEnvironmentVariableIsSet("GRIDHAWK_SWEEP_DEBUG"))
        image.copy(area).save(QDir(m_dir).filePath(QStringLiteral("debug_%1_%2_%3.png").arg(area.x()).arg(area.y()).arg(name)));
    if (standing < kMinimumGlyphPixels)
        failures << QStringLiteral("%1: not legible: %2 glyph pixels reach %3:1 on %4 (best %5:1)")
                        .arg(describe(text)).arg(standing).arg(kMinimumContrast).arg(background.name())
                        .arg(strongest, 0, 'f', 2);
}

void ScreenSweep::checkAtPosition(const QString& name, const QList<QQuickItem*>& roots, const QImage& image, QStringList& failures)
{
    const QRectF window(0, 0, m_window.width(), m_window.height());
    // Every open popup (dialogs, menus, lists, tips): a text under one drawn above it is hidden.
    QList<QQuickItem*> popups;
    for (QQuickItem* item : itemsUnder(m_window.contentItem())) {
        if (item->inherits("QQuickPopupItem") && item->isVisible() && effectiveOpacity(item) >= 0.1)
            popups << item;
    }
    for (QQuickItem* root : roots) {
        for (QQuickItem* item : itemsUnder(root)) {
            // By item and text: a list makes and drops its rows as it scrolls, and a row made later
            // can take the place in memory of one dropped before.
            if (!isText(item) || m_checked.contains({item, drawnText(item)}) || !item->isVisible() || effectiveOpacity(item) < 0.05)
                continue;
            const QString shown = item->property("text").toString();
            if (shown.trimmed().isEmpty())
                continue;
            // Wherever the text is scrolled: a long text may never fit its viewport whole.
            if (const QString emoji = emojiDrawnWrongly(item); !emoji.isEmpty())
                failures << QStringLiteral("%1: the emoji %2 is drawn by the text font (a flat symbol, or a digit beside an empty keycap)").arg(describe(item), emoji);
            const QRectF rect = item->mapRectToScene(textBox(item));
            if (rect.width() < 1 || rect.height() < 1)
                continue;
            const Clips clips = clipsOf(item, window);
            // Scrolled away, or only partly scrolled into view: judged at another scroll position.
            if (!contains(clips.viewport, rect))
                continue;
            m_checked.insert({item, drawnText(item)});
            m_seen << shownText(item);
            if (drawsMarkup(item)) {
                for (const QString& planted : std::as_const(m_planted)) {
                    if (drawnText(item).contains(planted))
                        failures << QStringLiteral("%1: draws the outside text %2 as markup").arg(describe(item), planted);
                }
            }
            const QFont font = item->property("font").value<QFont>();
            if (font.capitalization() != QFont::MixedCase)
                failures << QStringLiteral("%1: drawn with forced capitalisation %2").arg(describe(item)).arg(int(font.capitalization()));
            if (!contains(window, rect)) {
                failures << QStringLiteral("%1: off the window's edge at (%2, %3, %4 x %5)")
                                .arg(describe(item)).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
                continue;
            }
            // Its glyphs stay in its own width (an unbroken word that does not wrap, a value that
            // is not elided) and in every box drawn around it. Fields scroll what is typed in them.
            const QRectF own = sceneBox(item);
            if (item->inherits("QQuickText") && (rect.left() < own.left() - kTolerance || rect.right() > own.right() + kTolerance))
                failures << QStringLiteral("%1: runs past its own width (%2 px of text in %3 px)")
                                .arg(describe(item)).arg(rect.width()).arg(own.width());
            if (const QQuickItem* box = boxLeft(item, rect))
                failures << QStringLiteral("%1: leaves its box %2 (text at %3, %4, %5 x %6; box at %7, %8, %9 x %10)")
                                .arg(describe(item), describe(box)).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())
                                .arg(sceneBox(box).x()).arg(sceneBox(box).y()).arg(sceneBox(box).width()).arg(sceneBox(box).height());
            const QRectF shownPart = rect.intersected(clips.clip);
            if (shownPart.isEmpty()) {
                failures << QStringLiteral("%1: clipped away by its container").arg(describe(item));
                continue;
            }
            if (!contains(clips.clip, rect))
                failures << QStringLiteral("%1: cut off by its container at (%2, %3, %4 x %5)")
                                .arg(describe(item)).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
            for (QQuickItem* popup : std::as_const(popups)) {
                const QRectF hidden = sceneBox(popup).intersected(shownPart);
                if (popup != item && !isAncestor(popup, item) && hidden.width() > 2 && hidden.height() > 2 && drawnAbove(popup, item))
                    failures << QStringLiteral("%1: lies under the open popup %2").arg(describe(item), describe(popup));
            }
            checkText(name, item, shownPart, image, failures);
        }
    }
    checkControls(roots, failures);
}

void ScreenSweep::checkControls(const QList<QQuickItem*>& roots, QStringList& failures)
{
    const QRectF window(0, 0, m_window.width(), m_window.height());
    QList<QQuickItem*> controls;
    for (QQuickItem* root : roots) {
        const QRectF bounds = sceneBox(root).intersected(window);
        // Scrolling areas only: a control pushed off the window is a fault, one scrolled away is not.
        const QRectF everywhere(-1e6, -1e6, 2e6, 2e6);
        for (QQuickItem* item : itemsUnder(root)) {
            if (isInteractive(item) && usable(item) && contains(clipsOf(item, everywhere).viewport, sceneBox(item))) {
                controls << item;
                // A control reaching past its page or dialog is cut off or lies outside the frame.
                if (!contains(bounds, sceneBox(item)))
                    failures << QStringLiteral("%1 reaches past the edge of its screen (%2, %3, %4 x %5 in %6, %7, %8 x %9)")
                                    .arg(describe(item)).arg(sceneBox(item).x()).arg(sceneBox(item).y())
                                    .arg(sceneBox(item).width()).arg(sceneBox(item).height()).arg(bounds.x())
                                    .arg(bounds.y()).arg(bounds.width()).arg(bounds.height());
            }
        }
    }
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            QQuickItem* a = controls.at(i);
            QQuickItem* b = controls.at(j);
            if (isAncestor(a, b) || isAncestor(b, a))
                continue;
            const QRectF ra = sceneBox(a);
            const QRectF rb = sceneBox(b);
            const QRectF overlap = ra.intersected(rb);
            if (overlap.width() <= 2 || overlap.height() <= 2)
                continue;
            QQuickItem* top = drawnAbove(a, b) ? a : b;
            QQuickItem* bottom = top == a ? b : a;
            // A control inside a larger tappable area (a card with buttons on it) is meant so.
            if (contains(sceneBox(bottom), sceneBox(top)))
                continue;
            failures << QStringLiteral("%1 is covered by %2 (%3 x %4 px)")
                            .arg(describe(bottom), describe(top)).arg(overlap.width()).arg(overlap.height());
        }
    }
}

QStringList ScreenSweep::check(const QString& name, const QList<QQuickItem*>& roots, const QStringList& expected)
{
    m_checked.clear();
    m_seen.clear();
    QStringList failures;
    settle(roots);

    // The largest area that scrolls vertically is looked at page by page.
    QQuickItem* scroller = nullptr;
    for (QQuickItem* root : roots) {
        for (QQuickItem* item : itemsUnder(root)) {
            if (!item->inherits("QQuickFlickable") || !item->isVisible() || !item->property("interactive").toBool())
                continue;
            if (item->property("contentHeight").toReal() <= item->height() + 1)
                continue;
            if (!scroller || item->width() * item->height() > scroller->width() * scroller->height())
                scroller = item;
        }
    }
    const qreal start = scroller ? scroller->property("contentY").toReal() : 0;
    const qreal end = scroller ? scroller->property("contentHeight").toReal() - scroller->height() : 0;
    int page = 1;
    // Steps overlap by at least a list row's height, so that every row lies whole in one of them.
    const qreal step = scroller ? std::max(scroller->height() * 0.5, std::min(scroller->height() * 0.8, scroller->height() - 64)) : 0;
    for (qreal y = start;; y += step) {
        if (scroller) {
            scroller->setProperty("contentY", std::min(y, end));
            settle(roots);
        }
        const QImage image = grab();
        const QString file = page == 1 ? name + QStringLiteral(".png") : QStringLiteral("%1_%2.png").arg(name).arg(page);
        image.save(QDir(m_dir).filePath(file));
        checkAtPosition(name, roots, image, failures);
        ++page;
        if (!scroller || y >= end)
            break;
    }
    if (scroller) {
        scroller->setProperty("contentY", start);
        settle(roots);
    }
    if (qEnvironmentVariableIsSet("GRIDHAWK_SWEEP_DEBUG")) {
        QFile list(QDir(m_dir).filePath(name + QStringLiteral(".texts.txt")));
        if (list.open(QIODevice::WriteOnly))
            list.write(m_seen.join(QStringLiteral("\n\u001e\n")).toUtf8());
    }
    for (const QString& text : expected) {
        if (!m_seen.contains(text))
            failures << QStringLiteral("the text \"%1\" is not shown as written").arg(text);
    }
    failures.removeDuplicates();
    for (QString& failure : failures)
        failure.prepend(name + QStringLiteral(": "));
    return failures;
}

}  // namespace gridhawk::testing
