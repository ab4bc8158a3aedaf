/*
 * Paints the layout grid: linePositions lists the offsets along one side, and paint draws a
 * full-length line at each, vertical lines first, then horizontal. It repaints whenever the size,
 * spacing or colour changes.
 */
#include "app/overlays/grid_painter.h"

#include "app/qml_registration.h"

#include <QPainter>
#include <QQmlEngine>

namespace gridhawk {

namespace {
const bool registered = addQmlRegistration([] { qmlRegisterType<GridPainter>("Gridhawk", 1, 0, "GridPainter"); });
}  // namespace

GridPainter::GridPainter(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void GridPainter::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing, m_spacing))
        return;
    m_spacing = spacing;
    Q_EMIT spacingChanged();
    update();
}

void GridPainter::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

QList<qreal> GridPainter::linePositions(qreal length, qreal spacing)
{
    QList<qreal> positions;
    // A spacing of 0 or less would never advance.
    if (!(spacing > 0) || length < 0)
        return positions;
    // Example: a length of 120 with spacing 50 gives 0, 50, 100; a length of 100 gives the same,
    // with its end included.
    for (qreal at = 0; at <= length; at += spacing)
        positions << at;
    return positions;
}

void GridPainter::paint(QPainter* painter)
{
    QColor line = m_color;
    // Alpha is set on a copy, so the color property keeps its own alpha.
    line.setAlphaF(0.5);
    painter->setPen(QPen(line, 1));
    const qreal w = width();
    const qreal h = height();
    for (qreal x : linePositions(w, m_spacing))
        painter->drawLine(QPointF(x, 0), QPointF(x, h));
    for (qreal y : linePositions(h, m_spacing))
        painter->drawLine(QPointF(0, y), QPointF(w, y));
}

}  // namespace gridhawk
