#pragma once

#include "platform/core/export.h"

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>

namespace gridhawk {

// One line of plain text painted with a left-to-right colour gradient, cut with an ellipsis when
// it is wider than the item. The text is drawn as it stands: no markup is read from it.
class GRIDHAWK_APP_EXPORT GradientText : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)
    Q_PROPERTY(QColor from READ from WRITE setFrom NOTIFY changed)
    Q_PROPERTY(QColor to READ to WRITE setTo NOTIFY changed)
    // The text as drawn (after the ellipsis), for tests.
    Q_PROPERTY(QString shownText READ shownText NOTIFY changed)
public:
    explicit GradientText(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QColor from() const { return m_from; }
    void setFrom(const QColor& colour);
    QColor to() const { return m_to; }
    void setTo(const QColor& colour);
    QString shownText() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QString m_text;
    QFont m_font;
    QColor m_from{0xFF, 0xD7, 0x40};
    QColor m_to{Qt::white};
};

}  // namespace gridhawk
