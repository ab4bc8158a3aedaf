// Draws the crew chief's images into assets/: the page's header band, the overlay's headset badge
// and the picture of recommended simulator audio settings. Every picture is made here from
// shapes, gradients and text. Build and run from the repository root:
//   g++ -std=c++20 -fPIC tools/assets/draw_crew_chief_assets.cpp -o /tmp/draw_crew_chief_assets \
//       $(pkg-config --cflags --libs Qt6Gui) && QT_QPA_PLATFORM=offscreen /tmp/draw_crew_chief_assets assets

#include "asset_canvas.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using asset_canvas::draw;

// A headset: band, two ear cups and a boom microphone.
void headset(QPainter& p, QRectF r, QColor colour)
{
    // Every coordinate and pen width is a fraction of the target rectangle, so one shape serves
    // both the 80 px badge and the 240 px header; in a 240-wide rectangle the band pen is 0.08 ×
    // 240 = 19.2 px.
    const double w = r.width(), h = r.height();
    p.setPen(QPen(colour, w * 0.08, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree, so a start of 0 and a span of 180 * 16 draw the
    // upper half of the ellipse as the head band, ending near mid-height over the cups.
    p.drawArc(QRectF(r.x() + w * 0.15, r.y() + h * 0.12, w * 0.7, h * 0.8), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The cups mirror each other: their left edges are at 0.08 and 0.72 of the width and each is
    // 0.2 wide, so each sits 0.08 in from its own side.
    p.drawRoundedRect(QRectF(r.x() + w * 0.08, r.y() + h * 0.45, w * 0.2, h * 0.32), w * 0.06, w * 0.06);
    p.drawRoundedRect(QRectF(r.x() + w * 0.72, r.y() + h * 0.45, w * 0.2, h * 0.32), w * 0.06, w * 0.06);
    p.setPen(QPen(colour, w * 0.05, Qt::SolidLine, Qt::RoundCap));
    QPainterPath boom;
    // The boom starts low under the left cup and bends through the quadratic control point towards
    // the capsule dot drawn just past its end.
    boom.moveTo(r.x() + w * 0.2, r.y() + h * 0.75);
    boom.quadTo(r.x() + w * 0.3, r.y() + h * 0.95, r.x() + w * 0.55, r.y() + h * 0.9);
    p.drawPath(boom);
    // The pen is cleared so the capsule fills with the brush still set to `colour` above, with no
    // outline.
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(r.x() + w * 0.58, r.y() + h * 0.9), w * 0.06, w * 0.06);
}

// Draws one slider row at height y: the label on the left, a grey 300 px track from x 300, a blue
// part sized by fill (0 to 1), a white knob at the fill's end and the value text on the right;
// fill 0.7 gives a 210 px bar and the knob at x 510.
void settingsRow(QPainter& p, double y, const QString& label, const QString& value, double fill)
{
    p.setPen(QColor("#E0E0E0"));
    p.setFont(QFont(QStringLiteral("Nimbus Sans"), 15));
    p.drawText(QRectF(30, y, 260, 30), Qt::AlignVCenter | Qt::AlignLeft, label);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#37474F"));
    p.drawRoundedRect(QRectF(300, y + 10, 300, 10), 5, 5);
    p.setBrush(QColor("#448AFF"));
    // With fill 0 this bar has zero width, so only the knob shows, at the track's start (the
    // spotter row).
    p.drawRoundedRect(QRectF(300, y + 10, 300 * fill, 10), 5, 5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(300 + 300 * fill, y + 15), 9, 9);
    p.setPen(QColor("#FFFFFF"));
    p.drawText(QRectF(620, y, 140, 30), Qt::AlignVCenter | Qt::AlignLeft, value);
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object is made before any painting, because drawing text into an image needs
    // a GUI application for its fonts.
    QGuiApplication app(argc, argv);
    asset_canvas::openOutputFolder(argc, argv);

    // No transparent flag is passed, so draw() fills black first and the gradient then covers the
    // whole band.
    draw(QStringLiteral("crew_chief.png"), {1600, 500}, [](QPainter& p, QSizeF s) {
        QLinearGradient g(0, 0, s.width(), s.height());
        g.setColorAt(0, QColor("#06121F"));
        g.setColorAt(0.6, QColor("#0E2338"));
        g.setColorAt(1, QColor("#1B0B16"));
        p.fillRect(QRectF(QPointF(), s), g);
        // Pit wall lights and a sweeping racing line.
        for (int i = 0; i < 40; ++i) {
            // Forty bars, 40 px apart from x 40: i % 5 cycles their alpha through 40, 65, 90, 115
            // and 140, and i % 3 staggers them down by 0, 6 or 12 px.
            const double x = 40 + i * 40;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(68, 138, 255, 40 + (i % 5) * 25));
            p.drawRect(QRectF(x, 60 + (i % 3) * 6, 18, 4));
        }
        p.setPen(QPen(QColor(68, 138, 255, 160), 14, Qt::SolidLine, Qt::RoundCap));
        QPainterPath line;
        line.moveTo(-50, 470);
        // The curve starts and ends outside the 1600 px canvas (x -50 and 1650), so its round caps
        // are never seen.
        line.cubicTo(400, 260, 900, 520, 1650, 180);
        p.drawPath(line);
        p.setPen(QPen(QColor(255, 255, 255, 90), 3));
        // A thin white copy of the same curve, 26 px lower, draws a second edge that follows the
        // line exactly.
        p.drawPath(line.translated(0, 26));
        // Sound waves beside a large headset.
        QRadialGradient glow(QPointF(1180, 220), 260);
        // The glow fades from alpha 90 at its centre to none at radius 260, the same radius as the
        // ellipse it fills, so the disc has no hard rim.
        glow.setColorAt(0, QColor(105, 240, 174, 90));
        glow.setColorAt(1, QColor(105, 240, 174, 0));
        p.setBrush(glow);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(1180, 220), 260, 260);
        // The 240 px headset box is centred at (1180, 210), 10 px above the glow's centre.
        headset(p, QRectF(1060, 90, 240, 240), QColor("#E8F5E9"));
        p.setBrush(Qt::NoBrush);
        for (int i = 1; i <= 4; ++i) {
            p.setPen(QPen(QColor(105, 240, 174, 200 - i * 40), 6, Qt::SolidLine, Qt::RoundCap));
            // Each ring is a circle around (1180, 220) whose radius grows by 40 per ring, from 180
            // to 300, and which spans -35° to +35° on the right side only; alpha drops from 160 to
            // 40 in steps of 40.
            p.drawArc(QRectF(1180 - 140 - i * 40, 220 - 140 - i * 40, 280 + i * 80, 280 + i * 80), -35 * 16, 70 * 16);
        }
    });

    draw(QStringLiteral("crew.png"), {128, 128}, [](QPainter& p, QSizeF s) {
        QLinearGradient g(0, 0, 0, s.height());
        g.setColorAt(0, QColor("#2E7D32"));
        g.setColorAt(1, QColor("#0D3B12"));
        p.setPen(QPen(QColor("#69F0AE"), 4));
        p.setBrush(g);
        // The disc is inset 4 px so that the 4 px outline, half of which lies outside the ellipse,
        // is not clipped at the image edge.
        p.drawEllipse(QRectF(4, 4, s.width() - 8, s.height() - 8));
        // The 80 px headset box at (24, 22) centres at (64, 62) in the 128 px badge.
        headset(p, QRectF(24, 22, 80, 80), Qt::white);
    }, true);

    draw(QStringLiteral("iracing_audio_settings.png"), {800, 360}, [](QPainter& p, QSizeF s) {
        p.fillRect(QRectF(QPointF(), s), QColor("#1C2229"));
        p.setPen(QColor("#FFFFFF"));
        QFont title(QStringLiteral("Nimbus Sans"), 20);
        title.setBold(true);
        p.setFont(title);
        p.drawText(QRectF(30, 16, 740, 40), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Sound options (recommended)"));
        p.setPen(QPen(QColor("#448AFF"), 2));
        p.drawLine(QPointF(30, 62), QPointF(770, 62));
        // The rows are 45 px apart, and each fill matches its value text, for example 0.8 for "80
        // %".
        settingsRow(p, 80, QStringLiteral("Master volume"), QStringLiteral("80 %"), 0.8);
        settingsRow(p, 125, QStringLiteral("Engine"), QStringLiteral("70 %"), 0.7);
        settingsRow(p, 170, QStringLiteral("Tyres"), QStringLiteral("60 %"), 0.6);
        settingsRow(p, 215, QStringLiteral("Spotter voice"), QStringLiteral("0 % (off)"), 0.0);
        settingsRow(p, 260, QStringLiteral("Radio chatter"), QStringLiteral("30 %"), 0.3);
        p.setPen(QColor("#B0BEC5"));
        p.setFont(QFont(QStringLiteral("Nimbus Sans"), 13));
        p.drawText(QRectF(30, 305, 740, 40), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Turn the spotter down so the crew chief's calls stay clear."));
    });
    return 0;
}
