// Draws the images of the driver, visor, trophy, black-box and promo overlays into assets/,
// including the ten frames of each of the nine mascot sprites. Everything is drawn here from
// shapes; nothing is taken from anywhere else. scripts/make-assets.sh builds and runs it:
//   g++ -std=c++20 -fPIC tools/assets/draw_driver_assets.cpp -o /tmp/draw_driver_assets \
//       $(pkg-config --cflags --libs Qt6Gui) && QT_QPA_PLATFORM=offscreen /tmp/draw_driver_assets assets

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
#include <numbers>

namespace {

// Every picture of the driver overlays has a transparent ground.
void draw(const QString& name, QSize size, const std::function<void(QPainter&, QSizeF)>& paint)
{
    // Every image drawn in this file goes through this wrapper, so each one reaches
    // asset_canvas::draw with the same final true alongside its name, pixel size and paint
    // callback.
    asset_canvas::draw(name, size, paint, true);
}

// The fill colour goes down as a rounded square first and the glyph callback paints afterwards, so
// every glyph lands on top of the square and can cut into it by painting in the fill colour.
void roundIcon(const QString& name, QColor fill, const std::function<void(QPainter&, QSizeF)>& glyph)
{
    draw(name, {64, 64}, [&](QPainter& p, QSizeF s) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // The rectangle starts at 2 and loses 4 from each side length, giving a 60 x 60 square
        // centred in the 64 x 64 image with 14 px corners.
        p.drawRoundedRect(QRectF(2, 2, s.width() - 4, s.height() - 4), 14, 14);
        glyph(p, s);
    });
}

// The text is centred across the whole image, not around a point, and the size is a pixel size, so
// the glyph height is the same on any device resolution.
void letter(QPainter& p, QSizeF s, const QString& text, int size, QColor colour = Qt::white)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(size);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(0, 0, s.width(), s.height()), Qt::AlignCenter, text);
}

// ---- the mascot: a round pixel creature on a 24 x 24 grid, drawn at 5 px per cell ----

constexpr int kCells = 24;
// With 24 cells of 5 px each, every mascot image is 120 x 120 px, which is the size mascot()
// passes to draw.
constexpr int kCell = 5;

// One frame of the mascot. A mouth word that matches none of the listed ones draws the straight
// five-cell line, and an unknown brows or extra word draws nothing.
struct Pose {
    int bounce = 0;       // body shift up, in cells
    int lean = 0;         // body shift sideways, in cells
    bool blink = false;
    int leftArm = 0;      // -1 down, 0 side, 1 up
    int rightArm = 0;
    QString mouth;        // "smile", "frown", "flat", "open", "grin"
    QString brows;        // "", "angry", "worried"
    QString extra;        // "zzz", "sweat", "steam", "fork", "notes", "sparkle", "dots"
    int extraPhase = 0;
};

// Cells outside the 0..23 grid are dropped, so a leaning or bouncing body, arm or extra can run
// past the edge without painting outside the image.
void cell(QPainter& p, int x, int y, QColor c)
{
    if (x < 0 || y < 0 || x >= kCells || y >= kCells)
        return;
    p.fillRect(QRect(x * kCell, y * kCell, kCell, kCell), c);
}

void drawMascot(QPainter& p, QColor body, const Pose& pose)
{
    // Antialiasing is off so each cell stays a hard-edged block.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink(0x1B, 0x2A, 0x1B);
    // The body centre starts at cell (12, 13). Bounce moves it up and a positive lean moves it
    // right, so the dance pose at frame 2 (lean 2, bounce 0) centres it at (14, 13).
    const int cx = 12 + pose.lean, cy = 13 - pose.bounce;
    // Body: a filled circle of radius 7 with an ink outline.
    for (int y = -8; y <= 8; ++y)
        for (int x = -8; x <= 8; ++x) {
            // Whole-cell distance picks the colour: up to 6.6 is body and up to 7.6 is ink. For
            // example (4, 5) is about 6.4 and gets body, while (5, 5) is about 7.07 and (7, 0) is
            // exactly 7, so both get ink. The loop bounds of 8 just enclose that ring.
            const double d = std::sqrt(double(x * x + y * y));
            if (d <= 6.6)
                cell(p, cx + x, cy + y, body);
            else if (d <= 7.6)
                cell(p, cx + x, cy + y, ink);
        }
    // Feet
    cell(p, cx - 3, cy + 8, ink);
    cell(p, cx - 2, cy + 8, ink);
    cell(p, cx + 2, cy + 8, ink);
    cell(p, cx + 3, cy + 8, ink);
    // Arms
    const auto arm = [&](int side, int pos) {
        // The arm's first cell sits one column past the ring at cx ± 8, and later cells step
        // outward by side, so the two arms mirror. Raised climbs from cy-1 to cy-3, lowered hangs
        // at cy+2..cy+3, and 0 sticks out sideways at cy+1.
        const int x = cx + side * 8;
        if (pos > 0) {
            cell(p, x, cy - 1, ink);
            cell(p, x + side, cy - 2, ink);
            cell(p, x + side, cy - 3, ink);
        } else if (pos < 0) {
            cell(p, x, cy + 2, ink);
            cell(p, x, cy + 3, ink);
        } else {
            cell(p, x, cy + 1, ink);
            cell(p, x + side, cy + 1, ink);
        }
    };
    arm(-1, pose.leftArm);
    arm(1, pose.rightArm);
    // Eyes
    for (int side : {-1, 1}) {
        // Open eyes are two cells tall, three columns either side of the centre. A blink replaces
        // them with a two-cell row at cy-2 that reaches one column to the left.
        const int ex = cx + side * 3;
        if (pose.blink) {
            cell(p, ex - 1, cy - 2, ink);
            cell(p, ex, cy - 2, ink);
        } else {
            cell(p, ex, cy - 3, ink);
            cell(p, ex, cy - 2, ink);
        }
        // ex - side is the cell on the eye's centre side. Angry puts that inner cell at cy-5 and
        // the outer one at cy-4, and worried swaps the two heights.
        if (pose.brows == QLatin1String("angry")) {
            cell(p, ex - side, cy - 5, ink);
            cell(p, ex, cy - 4, ink);
        } else if (pose.brows == QLatin1String("worried")) {
            cell(p, ex - side, cy - 4, ink);
            cell(p, ex, cy - 5, ink);
        }
    }
    // Mouth
    const QString& m = pose.mouth;
    // Smile and grin share the two corner cells and the three-cell bottom row. Grin then fills the
    // gap between the corners with white. Frown flips the layout, and flat or any unmatched word
    // falls to the five-cell line at cy+3.
    if (m == QLatin1String("smile") || m == QLatin1String("grin")) {
        cell(p, cx - 2, cy + 2, ink);
        cell(p, cx + 2, cy + 2, ink);
        for (int x = -1; x <= 1; ++x)
            cell(p, cx + x, cy + 3, ink);
        if (m == QLatin1String("grin"))
            for (int x = -1; x <= 1; ++x)
                cell(p, cx + x, cy + 2, QColor(0xFF, 0xFF, 0xFF));
    } else if (m == QLatin1String("frown")) {
        for (int x = -1; x <= 1; ++x)
            cell(p, cx + x, cy + 2, ink);
        cell(p, cx - 2, cy + 3, ink);
        cell(p, cx + 2, cy + 3, ink);
    } else if (m == QLatin1String("open")) {
        for (int y = 2; y <= 3; ++y)
            for (int x = -1; x <= 1; ++x)
                cell(p, cx + x, cy + y, ink);
    } else {
        for (int x = -2; x <= 2; ++x)
            cell(p, cx + x, cy + 3, ink);
    }
    // Extras, moving with the phase
    const int f = pose.extraPhase;
    const QString& e = pose.extra;
    if (e == QLatin1String("zzz")) {
        // Rise runs 0..4 but is halved, so the three pairs lift one row at phases 2 and 3 and two
        // rows at phase 4. At f = 4, for example, the first pair sits at y = 6 - 0 - 2 = 4.
        const int rise = f % 5;
        for (int i = 0; i < 3; ++i) {
            const int x = 18 + i, y = 6 - i * 2 - rise / 2;
            cell(p, x, y, ink);
            cell(p, x + 1, y, ink);
        }
    } else if (e == QLatin1String("sweat")) {
        // The drop slides down one row per phase for four phases and then jumps back. At f = 3 its
        // two cells are at cy-2 and cy-1.
        cell(p, cx + 7, cy - 5 + f % 4, QColor(0x29, 0x79, 0xFF));
        cell(p, cx + 7, cy - 4 + f % 4, QColor(0x29, 0x79, 0xFF));
    } else if (e == QLatin1String("steam")) {
        for (int side : {-1, 1})
            if ((f + (side > 0)) % 2 == 0) {
                cell(p, cx + side * 5, cy - 9, QColor(0xB7, 0x1C, 0x1C));
                cell(p, cx + side * 6, cy - 10, QColor(0xB7, 0x1C, 0x1C));
            }
    } else if (e == QLatin1String("fork")) {
        // The fork moves between rows 3 and 4 on alternate phases. Its handle is three cells tall,
        // with the tines at columns 1 and 3 on the top row.
        const int y = 3 + (f % 2);
        cell(p, 2, y, ink);
        cell(p, 2, y + 1, ink);
        cell(p, 2, y + 2, ink);
        cell(p, 1, y, ink);
        cell(p, 3, y, ink);
    } else if (e == QLatin1String("notes")) {
        // x cycles 1..3 and y cycles 3..4 independently, so the pattern repeats every six phases.
        // The second note is drawn 19 columns right and two rows lower.
        const int x = 1 + (f % 3), y = 3 + (f % 2);
        cell(p, x, y, ink);
        cell(p, x, y + 1, ink);
        cell(p, x - 1, y + 2, ink);
        cell(p, x + 19, y + 2, ink);
        cell(p, x + 19, y + 3, ink);
    } else if (e == QLatin1String("sparkle")) {
        const QColor gold(0xFF, 0xB3, 0x00);
        // The five-cell cross sits at (3, 4) on the left on odd phases and at (20, 3) on the right
        // on even ones.
        const int x = (f % 2) ? 3 : 20, y = (f % 2) ? 4 : 3;
        cell(p, x, y, gold);
        cell(p, x - 1, y, gold);
        cell(p, x + 1, y, gold);
        cell(p, x, y - 1, gold);
        cell(p, x, y + 1, gold);
    } else if (e == QLatin1String("dots")) {
        // f % 4 + 1 dots are drawn, capped at three, two columns apart from column 17. Phases 0,
        // 1, 2 and 3 show 1, 2, 3 and 3 dots.
        for (int i = 0; i <= f % 4 && i < 3; ++i)
            cell(p, 17 + i * 2, 4, ink);
    }
}

// Eleven images are written per mood: the unnumbered sprite, then frames 0 to 9. The sprite is
// drawn from pose(0), so it is identical to frame 0.
void mascot(const QString& mood, QColor body, const std::function<Pose(int)>& pose)
{
    // The sprite itself is frame 0.
    for (int frame = -1; frame < 10; ++frame) {
        // The two arg() calls fill %1 with the mood and then %2 with the frame number.
        const QString name = frame < 0 ? QStringLiteral("simagotchi_%1.png").arg(mood)
                                       : QStringLiteral("simagotchi_%1_frame_%2.png").arg(mood).arg(frame);
        draw(name, {kCells * kCell, kCells * kCell},
             [&](QPainter& p, QSizeF) { drawMascot(p, body, pose(std::max(frame, 0))); });
    }
}

void drawMascots()
{
    // Hungry and dance reuse amber and green with darker() and lighter(), so they differ from
    // worried and happy.
    const QColor green(0x9C, 0xCC, 0x65), red(0xE5, 0x73, 0x73), amber(0xFF, 0xCA, 0x28), teal(0x4D, 0xB6, 0xAC),
        grey(0xB0, 0xBE, 0xC5), blue(0x64, 0xB5, 0xF6), purple(0xBA, 0x68, 0xC8);
    mascot(QStringLiteral("happy"), green, [](int f) {
        Pose p;
        p.bounce = (f % 2);
        p.leftArm = p.rightArm = 1;
        p.mouth = QStringLiteral("grin");
        p.extra = QStringLiteral("sparkle");
        p.extraPhase = f;
        return p;
    });
    mascot(QStringLiteral("chill"), teal, [](int f) {
        Pose p;
        // (f / 5) % 2 keeps the body down for frames 0-4 and raised for 5-9. The single blink
        // falls on frame 7.
        p.bounce = (f / 5) % 2;
        p.blink = f == 7;
        p.mouth = QStringLiteral("smile");
        return p;
    });
    mascot(QStringLiteral("bored"), grey, [](int f) {
        Pose p;
        // The eyes stay closed from frame 6 through 9.
        p.blink = f >= 6;
        p.leftArm = p.rightArm = -1;
        p.mouth = QStringLiteral("flat");
        p.extra = QStringLiteral("dots");
        p.extraPhase = f;
        return p;
    });
    mascot(QStringLiteral("worried"), amber, [](int f) {
        Pose p;
        p.lean = (f % 2) ? 1 : 0;
        p.brows = QStringLiteral("worried");
        p.mouth = QStringLiteral("frown");
        p.extra = QStringLiteral("sweat");
        p.extraPhase = f;
        return p;
    });
    mascot(QStringLiteral("angry"), red, [](int f) {
        Pose p;
        // The body leans left on even frames and right on odd ones, and the arms rise only on odd
        // frames.
        p.lean = (f % 2) ? 1 : -1;
        p.brows = QStringLiteral("angry");
        p.mouth = QStringLiteral("open");
        p.leftArm = p.rightArm = (f % 2) ? 1 : 0;
        p.extra = QStringLiteral("steam");
        p.extraPhase = f;
        return p;
    });
    mascot(QStringLiteral("hungry"), amber.darker(115), [](int f) {
        Pose p;
        // The comparison converts to 0 or 1, so the hop lands on frames 0, 3, 6 and 9.
        p.bounce = (f % 3 == 0);
        p.mouth = QStringLiteral("open");
        p.brows = QStringLiteral("worried");
        p.extra = QStringLiteral("fork");
        p.extraPhase = f;
        return p;
    });
    mascot(QStringLiteral("wave"), blue, [](int f) {
        Pose p;
        p.rightArm = (f % 2) ? 1 : 0;
        p.mouth = QStringLiteral("smile");
        return p;
    });
    mascot(QStringLiteral("sleep"), purple, [](int f) {
        Pose p;
        p.blink = true;
        // The body is raised for frames 3-5 and 9 and lowered for 0-2 and 6-8.
        p.bounce = (f / 3) % 2;
        p.mouth = QStringLiteral("flat");
        p.leftArm = p.rightArm = -1;
        p.extra = QStringLiteral("zzz");
        p.extraPhase = f;
        return p;
    });
    mascot(QStringLiteral("dance"), green.lighter(110), [](int f) {
        Pose p;
        // Lean is -2 while f % 4 is 0 or 1 and +2 while it is 2 or 3. The arms swap every frame,
        // always one up and one down.
        p.lean = (f % 4 < 2) ? -2 : 2;
        p.bounce = f % 2;
        p.leftArm = (f % 2) ? 1 : -1;
        p.rightArm = (f % 2) ? -1 : 1;
        p.mouth = QStringLiteral("grin");
        p.extra = QStringLiteral("notes");
        p.extraPhase = f;
        return p;
    });
}

// Every shape is placed in fixed pixel coordinates that match the size handed to draw or
// roundIcon, so changing a size means moving the coordinates too.
void drawIcons()
{
    roundIcon(QStringLiteral("license.png"), QColor(0x1E, 0x88, 0xE5), [](QPainter& p, QSizeF s) {
        QPainterPath shield;
        // The outline runs from the top centre straight to the right shoulder, then along two
        // cubics to the tip at (32, 54) and back up. The curves mirror each other about x = 32.
        shield.moveTo(32, 10);
        shield.lineTo(50, 18);
        shield.cubicTo(50, 38, 42, 48, 32, 54);
        shield.cubicTo(22, 48, 14, 38, 14, 18);
        shield.closeSubpath();
        p.setPen(QPen(Qt::white, 4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shield);
        letter(p, s, QStringLiteral("L"), 22);
    });
    roundIcon(QStringLiteral("irating.png"), QColor(0x2E, 0x7D, 0x32), [](QPainter& p, QSizeF) {
        p.setPen(QPen(QColor(0x69, 0xF0, 0xAE), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The rising zigzag ends at (52, 18), and the two short lines after it form an arrowhead
        // on that last point.
        p.drawPolyline(QPolygonF({QPointF(12, 46), QPointF(26, 32), QPointF(36, 40), QPointF(52, 18)}));
        p.drawLine(QPointF(52, 18), QPointF(42, 18));
        p.drawLine(QPointF(52, 18), QPointF(52, 28));
    });
    draw(QStringLiteral("focus_icon.png"), {64, 64}, [](QPainter& p, QSizeF) {
        p.setPen(QPen(Qt::white, 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(32, 32), 24, 24);
        p.drawEllipse(QPointF(32, 32), 12, 12);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(32, 32), 4, 4);
        // save, translate and rotate put the origin at the centre, so one tick from radius 20 to
        // 30 is reused at each quarter turn. restore clears the transform before the next turn.
        for (int i = 0; i < 4; ++i) {
            p.save();
            p.translate(32, 32);
            p.rotate(i * 90);
            p.drawLine(QPointF(0, -30), QPointF(0, -20));
            p.restore();
        }
    });
    draw(QStringLiteral("gforce_icon.png"), {64, 64}, [](QPainter& p, QSizeF) {
        p.setPen(QPen(QColor(0x18, 0xFF, 0xFF), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(32, 32), 26, 26);
        p.drawLine(QPointF(6, 32), QPointF(58, 32));
        p.drawLine(QPointF(32, 6), QPointF(32, 58));
        p.setBrush(QColor(0xFF, 0xD7, 0x40));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(42, 24), 7, 7);
    });
    // The 8 x 8 tile has one darker bottom row and one darker right column, so repeating it shows
    // a grid line every 8 px. Antialiasing is off to keep those lines exactly one pixel wide.
    draw(QStringLiteral("lcd_texture.png"), {8, 8}, [](QPainter& p, QSizeF) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRect(0, 0, 8, 8), QColor(0xC5, 0xE1, 0xA5));
        p.fillRect(QRect(0, 7, 8, 1), QColor(0xAE, 0xD5, 0x81));
        p.fillRect(QRect(7, 0, 1, 8), QColor(0xAE, 0xD5, 0x81));
    });
    draw(QStringLiteral("visor_helmet.png"), {64, 64}, [](QPainter& p, QSizeF) {
        QPainterPath helmet;
        helmet.moveTo(10, 44);
        helmet.cubicTo(8, 14, 56, 8, 56, 40);
        helmet.lineTo(56, 52);
        helmet.lineTo(14, 52);
        helmet.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xEC, 0xEF, 0xF1));
        p.drawPath(helmet);
        QLinearGradient visor(24, 24, 56, 40);
        visor.setColorAt(0, QColor(0x26, 0x32, 0x38));
        visor.setColorAt(1, QColor(0x44, 0x8A, 0xFF));
        p.setBrush(visor);
        p.drawRoundedRect(QRectF(24, 24, 32, 14), 6, 6);
        p.setBrush(QColor(0xFF, 0x52, 0x52));
        p.drawRect(QRectF(12, 44, 44, 4));
    });
    draw(QStringLiteral("trophy.png"), {250, 250}, [](QPainter& p, QSizeF) {
        QLinearGradient gold(60, 0, 190, 0);
        gold.setColorAt(0, QColor(0xFF, 0xB3, 0x00));
        gold.setColorAt(0.45, QColor(0xFF, 0xF1, 0x76));
        gold.setColorAt(1, QColor(0xFF, 0x8F, 0x00));
        p.setPen(QPen(QColor(0xE6, 0x51, 0x00), 4));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(gold, 14));
        // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock. The left
        // handle spans 90° to 270°, its outer half, and the right handle spans -90° to 90°.
        p.drawArc(QRectF(22, 40, 70, 80), 90 * 16, 180 * 16);
        p.drawArc(QRectF(158, 40, 70, 80), -90 * 16, 180 * 16);
        QPainterPath cup;
        cup.moveTo(55, 30);
        cup.lineTo(195, 30);
        // The rim is straight along y = 30, and the two cubics meet at (125, 155), where the stem
        // rectangle begins.
        cup.cubicTo(195, 120, 160, 150, 125, 155);
        cup.cubicTo(90, 150, 55, 120, 55, 30);
        p.setPen(QPen(QColor(0xE6, 0x51, 0x00), 4));
        p.setBrush(gold);
        p.drawPath(cup);
        // The stem and plinth reuse the gold brush and dark pen still set from the cup, and only
        // the base switches to a darker brush.
        p.drawRect(QRectF(112, 155, 26, 35));
        p.drawRoundedRect(QRectF(75, 190, 100, 22), 6, 6);
        p.setBrush(QColor(0x3E, 0x27, 0x23));
        p.drawRoundedRect(QRectF(65, 212, 120, 26), 6, 6);
        // A star on the cup
        QPolygonF star;
        // Even i uses the outer radius 28 and odd i the inner radius 12. Stepping 36° from
        // straight up (-π/2) gives a five-pointed star centred at (125, 80). For example, i = 1
        // lies at radius 12 and -54°.
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 12 : 28;
            const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            star << QPointF(125 + r * std::cos(a), 80 + r * std::sin(a));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(star);
    });
    draw(QStringLiteral("default_avatar.png"), {128, 128}, [](QPainter& p, QSizeF) {
        QRadialGradient g(64, 50, 90);
        g.setColorAt(0, QColor(0x54, 0x6E, 0x7A));
        g.setColorAt(1, QColor(0x26, 0x32, 0x38));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QRectF(0, 0, 128, 128));
        p.setBrush(QColor(0xFF, 0xD7, 0x40));
        p.drawEllipse(QPointF(64, 50), 22, 22);
        // A chord from 0° to 180° keeps the upper half of the 80 x 70 ellipse, from y = 78 down to
        // its flat edge at y = 113, forming the shoulders.
        p.drawChord(QRectF(24, 78, 80, 70), 0, 180 * 16);
    });
    roundIcon(QStringLiteral("youtube.png"), QColor(0xE5, 0x39, 0x35), [](QPainter& p, QSizeF) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(24, 18), QPointF(46, 32), QPointF(24, 46)}));
    });
    roundIcon(QStringLiteral("twitch.png"), QColor(0x7E, 0x57, 0xC2), [](QPainter& p, QSizeF) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(16, 14, 32, 28), 4, 4);
        p.drawPolygon(QPolygonF({QPointF(22, 42), QPointF(32, 42), QPointF(22, 52)}));
        // The two bars are painted in the background colour over the white shape, so they read as
        // slots cut into it.
        p.setBrush(QColor(0x7E, 0x57, 0xC2));
        p.drawRect(QRectF(26, 22, 4, 10));
        p.drawRect(QRectF(36, 22, 4, 10));
    });
    roundIcon(QStringLiteral("facebook.png"), QColor(0x1E, 0x63, 0xD6), [](QPainter& p, QSizeF s) {
        letter(p, s, QStringLiteral("f"), 40);
    });
    roundIcon(QStringLiteral("instagram.png"), QColor(0xD8, 0x1B, 0x60), [](QPainter& p, QSizeF) {
        p.setPen(QPen(Qt::white, 4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(14, 14, 36, 36), 10, 10);
        p.drawEllipse(QPointF(32, 32), 8, 8);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(43, 21), 2, 2);
    });
    roundIcon(QStringLiteral("discord.png"), QColor(0x58, 0x65, 0xF2), [](QPainter& p, QSizeF) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(14, 20, 36, 26), 12, 12);
        // The eyes use the same cut-out approach, drawing in the fill colour over the white body.
        p.setBrush(QColor(0x58, 0x65, 0xF2));
        p.drawEllipse(QPointF(25, 33), 4, 5);
        p.drawEllipse(QPointF(39, 33), 4, 5);
    });
    draw(QStringLiteral("blackbox_gear.png"), {64, 64}, [](QPainter& p, QSizeF) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xB0, 0xBE, 0xC5));
        // The eight teeth are 45° apart, and each is a 10 x 12 rectangle spanning radius 16 to 28.
        // The 19-radius disc drawn next covers their inner ends.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(32, 32);
            p.rotate(i * 45);
            p.drawRect(QRectF(-5, -28, 10, 12));
            p.restore();
        }
        p.drawEllipse(QPointF(32, 32), 19, 19);
        p.setBrush(QColor(0x26, 0x32, 0x38));
        p.drawEllipse(QPointF(32, 32), 8, 8);
    });
    draw(QStringLiteral("blackbox_eye_off.png"), {64, 64}, [](QPainter& p, QSizeF) {
        const QColor green(0x69, 0xF0, 0xAE);
        p.setPen(QPen(green, 5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath eye;
        eye.moveTo(6, 32);
        eye.quadTo(32, 8, 58, 32);
        eye.quadTo(32, 56, 6, 32);
        p.drawPath(eye);
        p.setBrush(green);
        p.drawEllipse(QPointF(32, 32), 7, 7);
        // The slash still uses the round-capped green pen set at the top. The brush change only
        // affects the pupil.
        p.drawLine(QPointF(10, 54), QPointF(54, 10));
    });
    draw(QStringLiteral("blackbox_mouse.png"), {64, 64}, [](QPainter& p, QSizeF) {
        const QColor red(0xFF, 0x52, 0x52);
        p.setPen(QPen(red, 5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(16, 6, 32, 52), 16, 16);
        p.drawLine(QPointF(32, 8), QPointF(32, 24));
        p.drawLine(QPointF(17, 26), QPointF(47, 26));
    });
}

}  // namespace

int main(int argc, char** argv)
{
    // The QGuiApplication has to exist before any font, painter or image work, and asset_canvas
    // receives argc and argv before the first draw call.
    QGuiApplication app(argc, argv);
    asset_canvas::openOutputFolder(argc, argv);
    drawIcons();
    drawMascots();
    // The printed folder comes from asset_canvas, and main returns 0 on every path through this
    // code.
    std::printf("draw_driver_assets: wrote the driver overlay images to %s\n", qPrintable(asset_canvas::outputFolder()));
    return 0;
}
