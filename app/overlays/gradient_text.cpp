/*
 * A painted Quick item that draws its text on one line with a horizontal gradient pen. Every
 * property change and every width change goes through refresh, which resets the implicit size,
 * schedules a repaint and emits the shared changed signal. shownText elides against the current
 * width.
 */
#include "app/overlays/gradient_text.h"

#include "app/qml_registration.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlEngine>

namespace gridhawk {

namespace {
const bool registered = addQmlRegistration([] { qmlRegisterType<GradientText>("Gridhawk", 1, 0, "GradientText"); });
}  // namespace

GradientText::GradientText(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    connect(this, &QQuickItem::widthChanged, this, &GradientText::refresh);
}

void GradientText::refresh()
{
    // The implicit width is the full, unelided text advance, so a layout that gives the item room
    // shows the whole line.
    setImplicitSize(QFontMetricsF(m_font).horizontalAdvance(m_text), QFontMetricsF(m_font).height());
    update();
    Q_EMIT changed();
}

void GradientText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    refresh();
}

void GradientText::setFont(const QFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    refresh();
}

void GradientText::setFrom(const QColor& colour)
{
    m_from = colour;
    refresh();
}

void GradientText::setTo(const QColor& colour)
{
    m_to = colour;
    refresh();
}

QString GradientText::shownText() const
{
    // One line: line breaks in the text are drawn as spaces.
    QString line = m_text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QFontMetricsF(m_font).elidedText(line, Qt::ElideRight, width());
}

void GradientText::paint(QPainter* painter)
{
    // At width 0 the gradient would start and end at the same point, so its end is kept at least 1
    // px out.
    QLinearGradient gradient(0, 0, std::max(1.0, width()), 0);
    gradient.setColorAt(0, m_from);
    gradient.setColorAt(1, m_to);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(m_font);
    painter->setPen(QPen(QBrush(gradient), 1));
    painter->drawText(QRectF(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      shownText());
}

}  // namespace gridhawk
