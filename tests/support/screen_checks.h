#pragma once

// Reading a rendered window: how bright and how far apart colours are, where a text's ink is,
// and finding a drawn item (popups included) below a window's content item.

#include <QColor>
#include <QImage>
#include <QQuickItem>

#include <algorithm>
#include <cmath>

namespace gridhawk::testing {

// Whether `item` is a picture (an image or a round picture) still loading.
inline bool pictureLoading(const QQuickItem* item)
{
    constexpr int kLoading = 2;  // Image.Loading
    return (item->inherits("QQuickImageBase") || item->inherits("gridhawk::RoundPicture"))
           && item->property("status").toInt() == kLoading;
}

inline double luminance(QRgb c)
{
    return (0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c)) / 255.0;
}

// The contrast ratio of two colours (1 to 21) from their relative luminance.
inline double contrast(const QColor& a, const QColor& b)
{
    const auto relative = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = relative(a), lb = relative(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Pixels of `area` whose brightness differs from `background` by more than `by`: the ink of a
// text drawn on it.
inline int inkPixels(const QImage& image, QRect area, QRgb background, double by = 0.35)
{
    area = area.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (std::abs(luminance(image.pixel(x, y)) - luminance(background)) > by)
                ++count;
    return count;
}

// Pixels of `area` in a clear colour (not a grey): a colour emoji's.
inline int colouredPixels(const QImage& image, QRect area)
{
    area = area.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            if (c.hsvSaturation() > 120 && c.value() > 120)
                ++count;
        }
    return count;
}

inline QRect sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// The last visible item below `root` that `match` accepts; popups are found below the window's
// content item, in its overlay.
template <typename Match>
QQuickItem* findItem(QQuickItem* root, Match match)
{
    QQuickItem* found = nullptr;
    for (QQuickItem* child : root->childItems()) {
        if (match(child) && child->isVisible())
            found = child;
        else if (QQuickItem* below = findItem(child, match))
            found = below;
    }
    return found;
}

// Checks that every entry of the opened list of a combo box is drawn dark and readable: each
// entry's text colour against the list's own background colour (read from the items, as the
// software renderer leaves out the style's shadowed backgrounds). An empty answer when they are,
// else what is wrong.
inline QString unreadablePopupEntry(QObject* popup)
{
    auto* list = popup->property("contentItem").value<QQuickItem*>();
    auto* background = popup->property("background").value<QQuickItem*>();
    if (!list || !background)
        return QStringLiteral("the list has no items or no background");
    const QColor face = background->property("color").value<QColor>();
    if (luminance(face.rgb()) >= 0.35)
        return QStringLiteral("the list is light (%1)").arg(face.name());
    const int count = list->property("count").toInt();
    for (int index = 0; index < count; ++index) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, index));
        if (!entry)
            continue;  // scrolled out of the list
        auto* label = entry->property("contentItem").value<QQuickItem*>();
        const QColor ink = label ? label->property("color").value<QColor>() : QColor();
        if (!ink.isValid() || contrast(ink, face) < 3)
            return QStringLiteral("entry %1 (%2) in %3 on %4").arg(index).arg(entry->property("text").toString(), ink.name(), face.name());
    }
    return {};
}

}  // namespace gridhawk::testing
