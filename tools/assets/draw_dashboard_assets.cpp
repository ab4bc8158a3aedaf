// Draws the dashboard's images into assets/. Every picture is made here from shapes, gradients and
// text; nothing is taken from anywhere else. Build and run from the repository root:
//   g++ -std=c++20 -fPIC tools/assets/draw_dashboard_assets.cpp -o /tmp/draw_dashboard_assets \
//       $(pkg-config --cflags --libs Qt6Gui) && QT_QPA_PLATFORM=offscreen /tmp/draw_dashboard_assets assets

#include "asset_canvas.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using asset_canvas::draw;

// Scatters `count` faint diagonal strokes from a generator seeded with `seed`, so one seed gives
// the same strokes on every run. The random calls are made in a fixed order per stroke, so
// reordering them changes the picture for a given seed.
void speedLines(QPainter& p, QSizeF s, QColor colour, int count, quint32 seed)
{
    QRandomGenerator random(seed);
    for (int i = 0; i < count; ++i) {
        // Start points fall anywhere on the canvas, and lengths run from 80 px to 80 px plus a
        // third of the width, up to 720 px on the 1920 px background.
        const double y = random.bounded(s.height());
        const double x = random.bounded(s.width());
        const double length = 80 + random.bounded(s.width() / 3);
        QColor c = colour;
        // Alpha falls between 0.05 and 0.3 and the pen width between 1 and 4 px, so most strokes
        // stay faint.
        c.setAlphaF(0.05 + random.bounded(0.25));
        p.setPen(QPen(c, 1 + random.bounded(3.0), Qt::SolidLine, Qt::RoundCap));
        // Each stroke rises 0.18 px for every pixel it runs right; a 100 px stroke climbs 18 px.
        p.drawLine(QPointF(x, y), QPointF(x + length, y - length * 0.18));
    }
}

// Tiles the canvas with cell-sized squares. Each square is a diagonal gradient from white to
// clear, and the squares alternate stronger and weaker starts; squares at the right and bottom
// edges may run past the canvas and are clipped.
void carbon(QPainter& p, QSizeF s, int cell, int alpha)
{
    for (int y = 0; y < s.height(); y += cell)
        for (int x = 0; x < s.width(); x += cell) {
            // Cells whose column plus row index is odd start at `alpha`, the others at a third of
            // it (integer division); with alpha 10 that is 10 against 3.
            const bool odd = ((x / cell) + (y / cell)) % 2;
            QLinearGradient g(x, y, x + cell, y + cell);
            g.setColorAt(0, QColor(255, 255, 255, odd ? alpha : alpha / 3));
            g.setColorAt(1, QColor(255, 255, 255, 0));
            p.fillRect(QRectF(x, y, cell, cell), g);
        }
}

// Fills `area` with a columns × rows grid, giving `light` to cell (0, 0) and to every cell whose
// row plus column is even, and `dark` to the rest.
void chequer(QPainter& p, QRectF area, int columns, int rows, QColor dark, QColor light)
{
    // Cell sizes are doubles, so the grid fills the area exactly even when it does not divide
    // evenly; the logo's 64 px flag in 6 columns gets cells of about 10.67 px.
    const double w = area.width() / columns, h = area.height() / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            p.fillRect(QRectF(area.x() + c * w, area.y() + r * h, w, h), (r + c) % 2 ? dark : light);
}

void roundedBadge(QPainter& p, QSizeF s, const QGradient& fill, double radius)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Insetting by 2 px on each side keeps the antialiased rounded edge inside the image.
    p.drawRoundedRect(QRectF(QPointF(0, 0), s).adjusted(2, 2, -2, -2), radius, radius);
}

// Builds a DejaVu Sans font from a pixel size rather than a point size, so the text size in the
// picture does not depend on screen resolution.
QFont font(int pixelSize, int weight = QFont::Bold, bool italic = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    return f;
}

// A curved racing line across a rectangle.
void trackCurve(QPainter& p, QSizeF s, double offset, QColor colour, double width)
{
    QPainterPath path;
    // `offset` moves the whole curve down by that fraction of the height. The ends at -50 and
    // width + 50 lie off the canvas, and the control points at 0.2 and 1.1 of the height bend the
    // curve up and then down.
    path.moveTo(-50, s.height() * (0.85 + offset));
    path.cubicTo(s.width() * 0.3, s.height() * (0.2 + offset), s.width() * 0.6, s.height() * (1.1 + offset),
                 s.width() + 50, s.height() * (0.3 + offset));
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void microphone(QPainter& p, QSizeF s, QColor colour)
{
    // Draws a microphone scaled to the canvas: a rounded capsule, a cradle arc under it, a stem
    // and a base line.
    const double w = s.width(), h = s.height();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The corner radius is half the capsule's width (0.14 of 0.28), so its top and bottom are full
    // semicircles.
    p.drawRoundedRect(QRectF(w * 0.36, h * 0.1, w * 0.28, h * 0.5), w * 0.14, w * 0.14);
    p.setPen(QPen(colour, w * 0.07, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // A start of 180° with a 180° span draws the lower half of the ellipse, the cradle under the
    // capsule.
    p.drawArc(QRectF(w * 0.24, h * 0.22, w * 0.52, h * 0.5), 180 * 16, 180 * 16);
    p.drawLine(QPointF(w * 0.5, h * 0.72), QPointF(w * 0.5, h * 0.86));
    p.drawLine(QPointF(w * 0.34, h * 0.88), QPointF(w * 0.66, h * 0.88));
}

void gauge(QPainter& p, QSizeF s, QColor colour, QColor needle)
{
    // Draws a dial: a 240° arc, nine ticks 30° apart along it, and a fixed needle with a hub.
    const double w = s.width(), h = s.height();
    // Both sides of the dial are 0.76 of the width alone, so it stays round even on a canvas that
    // is not square.
    const QRectF dial(w * 0.12, h * 0.16, w * 0.76, w * 0.76);
    p.setPen(QPen(colour, w * 0.07, Qt::SolidLine, Qt::FlatCap));
    // Starting at -30° and turning 240° counter-clockwise over the top to 210° leaves a 120° gap
    // at the bottom.
    p.drawArc(dial, -30 * 16, 240 * 16);
    for (int i = 0; i <= 8; ++i) {
        // i from 0 to 8 steps the ticks from 210° down to -30°, so the first and last ticks land
        // on the arc's two ends.
        const double a = qDegreesToRadians(210.0 - i * 30.0);
        const QPointF c = dial.center();
        // The ticks run from 0.1 to 0.05 of the width inside the arc's radius, so they sit just
        // inside its 0.07-wide stroke.
        const double r1 = dial.width() / 2 - w * 0.1, r2 = dial.width() / 2 - w * 0.05;
        p.setPen(QPen(colour, w * 0.025));
        // Screen y grows downward, so the sine is negated to put positive angles above the centre.
        p.drawLine(c + QPointF(std::cos(a) * r1, -std::sin(a) * r1), c + QPointF(std::cos(a) * r2, -std::sin(a) * r2));
    }
    // The needle always points at 40°, up and to the right, and is 0.3 of the width long.
    const double a = qDegreesToRadians(40.0);
    const QPointF c = dial.center();
    p.setPen(QPen(needle, w * 0.05, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPointF(std::cos(a) * w * 0.3, -std::sin(a) * w * 0.3));
    p.setPen(Qt::NoPen);
    p.setBrush(needle);
    p.drawEllipse(c, w * 0.06, w * 0.06);
}

void sprayCan(QPainter& p, QSizeF s)
{
    const double w = s.width(), h = s.height();
    const QColor colours[] = {QColor("#F44336"), QColor("#FFEB3B"), QColor("#2196F3"), QColor("#4CAF50"), QColor("#9C27B0")};
    // A palette with five paint wells.
    QPainterPath palette;
    palette.addEllipse(QRectF(w * 0.08, h * 0.14, w * 0.84, h * 0.72));
    QPainterPath thumb;
    thumb.addEllipse(QRectF(w * 0.58, h * 0.52, w * 0.16, h * 0.16));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#ECEFF1"));
    // Subtracting the thumb circle cuts a real hole in the palette, so on a transparent canvas the
    // background shows through it.
    p.drawPath(palette.subtracted(thumb));
    // Well centres are fractions of width and height, and colours[i] pairs with wells[i]; both
    // arrays hold five entries to match the loop below.
    const QPointF wells[] = {{0.3, 0.34}, {0.5, 0.27}, {0.7, 0.35}, {0.26, 0.56}, {0.44, 0.66}};
    for (int i = 0; i < 5; ++i) {
        p.setBrush(colours[i]);
        // Every well's radius comes from the width only, so the wells stay circular.
        p.drawEllipse(QPointF(w * wells[i].x(), h * wells[i].y()), w * 0.075, w * 0.075);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Each draw() below writes one picture. Icons, badges and logos pass true as the last argument
    // and start clear, while the backgrounds and banners start on black under their own fills.
    QGuiApplication app(argc, argv);
    asset_canvas::openOutputFolder(argc, argv);

    // The full-HD background is built in layers: the gradient, a faint carbon weave, 160 speed
    // lines from seed 7, then a wide pale road with a thin red line. The road and the red line
    // share one trackCurve shape, so they stay aligned.
    draw(QStringLiteral("background.png"), {1920, 1080}, [](QPainter& p, QSizeF s) {
        QLinearGradient g(0, 0, s.width(), s.height());
        g.setColorAt(0, QColor("#0D1B2A"));
        g.setColorAt(0.55, QColor("#111827"));
        g.setColorAt(1, QColor("#2A0A12"));
        p.fillRect(QRectF(QPointF(), s), g);
        carbon(p, s, 12, 10);
        speedLines(p, s, QColor("#90CAF9"), 160, 7);
        trackCurve(p, s, 0.0, QColor(255, 255, 255, 30), 120);
        trackCurve(p, s, 0.0, QColor(244, 67, 54, 60), 6);
    });

    draw(QStringLiteral("dash_header.png"), {1920, 420}, [](QPainter& p, QSizeF s) {
        QLinearGradient sky(0, 0, 0, s.height());
        sky.setColorAt(0, QColor("#0B1026"));
        sky.setColorAt(0.6, QColor("#1A237E"));
        sky.setColorAt(1, QColor("#B71C1C"));
        p.fillRect(QRectF(QPointF(), s), sky);
        // Floodlights along the horizon.
        for (int i = 0; i < 9; ++i) {
            // Nine floodlights, centred from 0.08 to 0.96 of the width in steps of 0.11. Each is a
            // 90 px radial glow whose outer stop is fully clear, so filling the whole canvas with
            // it leaves everything past the radius untouched.
            QRadialGradient light(QPointF(s.width() * (0.08 + i * 0.11), s.height() * 0.55), 90);
            light.setColorAt(0, QColor(255, 240, 200, 120));
            light.setColorAt(1, QColor(255, 240, 200, 0));
            p.fillRect(QRectF(QPointF(), s), light);
        }
        // The dark road and its white centre line both use offset 0.1, so they sit 10 % of the
        // height lower than on the background.
        trackCurve(p, s, 0.1, QColor(20, 20, 20, 230), 160);
        trackCurve(p, s, 0.1, QColor(255, 255, 255, 160), 4);
        speedLines(p, s, QColor("#FFFFFF"), 90, 11);
        // A two-row chequered strip along the bottom: 80 columns of 1920 / 80 = 24 px, in rows of
        // 12 px.
        chequer(p, QRectF(0, s.height() - 24, s.width(), 24), 80, 2, QColor(0, 0, 0, 160), QColor(255, 255, 255, 90));
    });

    draw(QStringLiteral("refer_banner.png"), {1600, 220}, [](QPainter& p, QSizeF s) {
        QLinearGradient g(0, 0, s.width(), 0);
        g.setColorAt(0, QColor("#7F0000"));
        g.setColorAt(0.5, QColor("#C62828"));
        g.setColorAt(1, QColor("#1A1A1A"));
        p.fillRect(QRectF(QPointF(), s), g);
        for (int i = 0; i < 12; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 40));
            // Each stripe is a parallelogram 60 px wide whose bottom edge sits 100 px left of its
            // top, one every 160 px.
            QPolygonF stripe({QPointF(i * 160.0, 0), QPointF(i * 160.0 + 60, 0), QPointF(i * 160.0 - 40, s.height()),
                              QPointF(i * 160.0 - 100, s.height())});
            p.drawPolygon(stripe);
        }
    });

    draw(QStringLiteral("bottom_banner.png"), {1600, 220}, [](QPainter& p, QSizeF s) {
        QLinearGradient g(0, 0, s.width(), s.height());
        g.setColorAt(0, QColor("#0D47A1"));
        g.setColorAt(1, QColor("#000000"));
        p.fillRect(QRectF(QPointF(), s), g);
        speedLines(p, s, QColor("#82B1FF"), 70, 21);
        // 13 × 11 cells in a 260 × 220 area make each square exactly 20 px.
        chequer(p, QRectF(s.width() - 260, 0, 260, s.height()), 13, 11, QColor(0, 0, 0, 120), QColor(255, 255, 255, 40));
    });

    draw(QStringLiteral("top_banner.png"), {1600, 200}, [](QPainter& p, QSizeF s) {
        const QColor colours[] = {QColor("#212121"), QColor("#FF6F00"), QColor("#F5F5F5"), QColor("#1565C0"), QColor("#212121")};
        const double band = s.width() / 5.0;
        for (int i = 0; i < 5; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(colours[i]);
            // Each band's top edge is pushed 60 px right and its bottom edge 60 px left, so
            // neighbouring bands share one slanted border with no gap.
            p.drawPolygon(QPolygonF({QPointF(i * band - 60, s.height()), QPointF(i * band + 60, 0),
                                     QPointF((i + 1) * band + 60, 0), QPointF((i + 1) * band - 60, s.height())}));
        }
        // The veil darkens the left end most (alpha 200), thins to 60 at 0.7 of the width and
        // rises to 120 at the right.
        QLinearGradient veil(0, 0, s.width(), 0);
        veil.setColorAt(0, QColor(0, 0, 0, 200));
        veil.setColorAt(0.7, QColor(0, 0, 0, 60));
        veil.setColorAt(1, QColor(0, 0, 0, 120));
        p.fillRect(QRectF(QPointF(), s), veil);
    });

    draw(QStringLiteral("crew_chief_bg.png"), {800, 500}, [](QPainter& p, QSizeF s) {
        // The centre sits at 0.4 of the height and the radius is 0.7 of the width (560 px), so the
        // violet fades towards near black at the corners.
        QRadialGradient g(QPointF(s.width() * 0.5, s.height() * 0.4), s.width() * 0.7);
        g.setColorAt(0, QColor("#4A148C"));
        g.setColorAt(1, QColor("#0A0014"));
        p.fillRect(QRectF(QPointF(), s), g);
        // A voice wave across the card.
        QPainterPath wave;
        for (int x = 0; x <= s.width(); x += 4) {
            // The envelope sin(π x / width) is 0 at both ends and 1 in the middle, so the wave
            // starts and ends flat and swings at most 70 px near the centre.
            const double envelope = std::sin(M_PI * x / s.width());
            const double y = s.height() * 0.55 + std::sin(x / 9.0) * 70 * envelope * std::cos(x / 47.0);
            // The first sample starts the path, and each later one, every 4 px, extends it.
            x == 0 ? wave.moveTo(x, y) : wave.lineTo(x, y);
        }
        p.setPen(QPen(QColor(179, 136, 255, 170), 4));
        p.drawPath(wave);
    });

    draw(QStringLiteral("telemetry_bg.png"), {800, 500}, [](QPainter& p, QSizeF s) {
        p.fillRect(QRectF(QPointF(), s), QColor("#06141B"));
        p.setPen(QPen(QColor(0, 229, 255, 30), 1));
        for (int x = 0; x < s.width(); x += 40)
            p.drawLine(QPointF(x, 0), QPointF(x, s.height()));
        for (int y = 0; y < s.height(); y += 40)
            p.drawLine(QPointF(0, y), QPointF(s.width(), y));
        const QColor traces[] = {QColor("#00E676"), QColor("#FF1744"), QColor("#00B0FF")};
        for (int t = 0; t < 3; ++t) {
            QPainterPath trace;
            for (int x = 0; x <= s.width(); x += 8) {
                // Traces t = 0, 1 and 2 centre at 0.3, 0.5 and 0.7 of the height (150, 250 and 350
                // px). Each mixes a 45 px slow wave, whose period grows with t, with a 6 px ripple
                // shifted in phase by t.
                const double y = s.height() * (0.3 + 0.2 * t) + std::sin(x / (30.0 + t * 14)) * 45 + std::sin(x / 7.0 + t) * 6;
                x == 0 ? trace.moveTo(x, y) : trace.lineTo(x, y);
            }
            p.setPen(QPen(traces[t], 3));
            p.drawPath(trace);
        }
    });

    draw(QStringLiteral("paint_shop.png"), {800, 500}, [](QPainter& p, QSizeF s) {
        p.fillRect(QRectF(QPointF(), s), QColor("#101010"));
        const QColor colours[] = {QColor("#E91E63"), QColor("#FFC107"), QColor("#00BCD4"), QColor("#8BC34A"), QColor("#FF5722"), QColor("#3F51B5")};
        for (int i = 0; i < 6; ++i) {
            QPainterPath swoosh;
            // Each swoosh starts lower than the one before, and later swooshes paint over earlier
            // ones where they cross.
            swoosh.moveTo(-40, s.height() * (0.15 + i * 0.14));
            swoosh.cubicTo(s.width() * 0.35, s.height() * (i * 0.14 - 0.1), s.width() * 0.6, s.height() * (0.4 + i * 0.12),
                           s.width() + 40, s.height() * (0.1 + i * 0.15));
            p.setPen(QPen(colours[i], 30, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(swoosh);
        }
    });

    // The three icons share a 128 px transparent square, and each helper scales its shape from s.
    draw(QStringLiteral("mic_icon.png"), {128, 128}, [](QPainter& p, QSizeF s) { microphone(p, s, QColor("#FFFFFF")); }, true);
    draw(QStringLiteral("telemetry_icon.png"), {128, 128}, [](QPainter& p, QSizeF s) { gauge(p, s, QColor("#FFFFFF"), QColor("#FF5252")); }, true);
    draw(QStringLiteral("paint_icon.png"), {128, 128}, [](QPainter& p, QSizeF s) { sprayCan(p, s); }, true);

    draw(QStringLiteral("avatar1.png"), {128, 128}, [](QPainter& p, QSizeF s) {
        QLinearGradient g(0, 0, 0, s.height());
        g.setColorAt(0, QColor("#546E7A"));
        g.setColorAt(1, QColor("#263238"));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QRectF(QPointF(), s).adjusted(1, 1, -1, -1));
        // A helmet seen from the side, with its visor.
        p.setBrush(QColor("#ECEFF1"));
        // The chord from 0° to 180° fills the top half of the ellipse as the helmet dome, and the
        // rectangle from 0.58 to 0.72 of the height squares off the part beneath it.
        p.drawChord(QRectF(s.width() * 0.2, s.height() * 0.24, s.width() * 0.62, s.height() * 0.7), 0, 180 * 16);
        p.drawRect(QRectF(s.width() * 0.2, s.height() * 0.58, s.width() * 0.5, s.height() * 0.14));
        p.setBrush(QColor("#1E88E5"));
        p.drawRoundedRect(QRectF(s.width() * 0.5, s.height() * 0.44, s.width() * 0.32, s.height() * 0.12), 6, 6);
        p.setBrush(QColor("#F44336"));
        // The red stripe is drawn last so it lies over the helmet shell.
        p.drawRect(QRectF(s.width() * 0.2, s.height() * 0.5, s.width() * 0.28, s.height() * 0.05));
    }, true);

    draw(QStringLiteral("iracing_logo.png"), {330, 100}, [](QPainter& p, QSizeF s) {
        QLinearGradient g(0, 0, s.width(), 0);
        g.setColorAt(0, QColor("#0D47A1"));
        g.setColorAt(1, QColor("#B71C1C"));
        roundedBadge(p, s, g, 16);
        // A six-by-six chequered square at the left; the text takes the width from x 90 onward.
        chequer(p, QRectF(14, 18, 64, 64), 6, 6, QColor("#111"), QColor("#FFF"));
        p.setPen(Qt::white);
        p.setFont(font(40, QFont::Black, true));
        p.drawText(QRectF(90, 0, s.width() - 100, s.height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("SIM RACE"));
    }, true);

    draw(QStringLiteral("brand_facebook.png"), {96, 96}, [](QPainter& p, QSizeF s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#1877F2"));
        p.drawEllipse(QRectF(QPointF(), s).adjusted(2, 2, -2, -2));
        p.setPen(Qt::white);
        p.setFont(font(64, QFont::Black));
        // The centring box is shifted 6 px right and 10 px down, so the letter lands that far
        // right of and below the disc's centre.
        p.drawText(QRectF(6, 10, s.width(), s.height()), Qt::AlignCenter, QStringLiteral("f"));
    }, true);
    draw(QStringLiteral("facebook_icon.png"), {96, 96}, [](QPainter& p, QSizeF s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#1877F2"));
        p.drawRoundedRect(QRectF(QPointF(), s).adjusted(4, 4, -4, -4), 20, 20);
        p.setPen(Qt::white);
        p.setFont(font(62, QFont::Black));
        // The square variant uses the same letter, 2 px smaller, with its box shifted 10 px right
        // and 12 px down.
        p.drawText(QRectF(10, 12, s.width(), s.height()), Qt::AlignCenter, QStringLiteral("f"));
    }, true);
    draw(QStringLiteral("brand_instagram.png"), {96, 96}, [](QPainter& p, QSizeF s) {
        QLinearGradient g(0, s.height(), s.width(), 0);
        g.setColorAt(0, QColor("#FEDA75"));
        g.setColorAt(0.35, QColor("#FA7E1E"));
        g.setColorAt(0.6, QColor("#D62976"));
        g.setColorAt(1, QColor("#4F5BD5"));
        roundedBadge(p, s, g, 24);
        p.setPen(QPen(Qt::white, 7));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(20, 20, 56, 56), 16, 16);
        p.drawEllipse(QPointF(48, 48), 13, 13);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(64, 32), 4, 4);
    }, true);
    draw(QStringLiteral("brand_discord.png"), {96, 96}, [](QPainter& p, QSizeF s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#5865F2"));
        p.drawEllipse(QRectF(QPointF(), s).adjusted(2, 2, -2, -2));
        // A game-pad face: rounded body, two eyes.
        p.setBrush(Qt::white);
        QPainterPath body;
        body.addRoundedRect(QRectF(20, 28, 56, 38), 18, 18);
        body.addEllipse(QRectF(16, 44, 22, 28));
        body.addEllipse(QRectF(58, 44, 22, 28));
        // simplified() merges the overlapping rectangle and ellipses into one outline; without it,
        // the path's default odd-even fill would leave the overlaps empty.
        p.drawPath(body.simplified());
        p.setBrush(QColor("#5865F2"));
        // The eyes are painted over in the disc's colour rather than cut out, so they stay opaque.
        p.drawEllipse(QPointF(38, 48), 6, 7);
        p.drawEllipse(QPointF(58, 48), 6, 7);
    }, true);

    draw(QStringLiteral("partner1_icon.png"), {128, 128}, [](QPainter& p, QSizeF s) {
        QPainterPath shield;
        // The outline runs from the top point to the right shoulder, down a cubic curve to the tip
        // at (64, 122), up the mirrored curve to the left shoulder, and closeSubpath adds the
        // top-left edge.
        shield.moveTo(64, 6);
        shield.lineTo(116, 24);
        shield.cubicTo(116, 80, 90, 108, 64, 122);
        shield.cubicTo(38, 108, 12, 80, 12, 24);
        shield.closeSubpath();
        QLinearGradient g(0, 0, 0, s.height());
        g.setColorAt(0, QColor("#FFD54F"));
        g.setColorAt(1, QColor("#FF6F00"));
        p.setPen(QPen(Qt::white, 4));
        p.setBrush(g);
        p.drawPath(shield);
        p.setPen(QColor("#3E2723"));
        p.setFont(font(58, QFont::Black));
        // The text box spans y 8 to 120, keeping the centred letters within the shield's height.
        p.drawText(QRectF(0, 8, s.width(), s.height() - 16), Qt::AlignCenter, QStringLiteral("P1"));
    }, true);
    draw(QStringLiteral("partner2_logo.png"), {300, 120}, [](QPainter& p, QSizeF s) {
        QLinearGradient g(0, 0, s.width(), s.height());
        g.setColorAt(0, QColor("#263238"));
        g.setColorAt(1, QColor("#000000"));
        roundedBadge(p, s, g, 18);
        p.setPen(QPen(QColor("#00E5FF"), 3));
        p.setBrush(Qt::NoBrush);
        // The cyan outline runs 6 px inside the canvas, while the badge is inset only 2 px, so a
        // thin strip of the dark gradient shows outside the outline.
        p.drawRoundedRect(QRectF(QPointF(), s).adjusted(6, 6, -6, -6), 14, 14);
        p.setPen(Qt::white);
        p.setFont(font(40, QFont::Black, true));
        p.drawText(QRectF(0, 0, s.width(), s.height()), Qt::AlignCenter, QStringLiteral("PARTNER"));
    }, true);
    return 0;
}
