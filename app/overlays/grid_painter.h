#pragma once

#include "platform/core/export.h"

#include <QColor>
#include <QQuickPaintedItem>

namespace gridhawk {

// The layout-mode grid: lines every `spacing` px from the item's top-left corner, up to and
// including its width and height, in `color` at 50 % opacity and 1 px wide, so a snapped overlay
// offset lies on a line crossing.
class GRIDHAWK_APP_EXPORT GridPainter : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit GridPainter(QQuickItem* parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

    // The positions of the lines along one side of `length`: 0, spacing, ... up to and including length.
    static QList<qreal> linePositions(qreal length, qreal spacing);

Q_SIGNALS:
    void spacingChanged();
    void colorChanged();

private:
    qreal m_spacing = 50;
    QColor m_color = QColor(0x9E, 0x9E, 0x9E);
};

}  // namespace gridhawk
