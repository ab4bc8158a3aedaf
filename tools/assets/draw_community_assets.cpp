// Draws the community pages' images into assets/ (the marketplace banner and the livery-sharing
// logo of the paint showcase) from shapes, gradients and text. Build and run from the repository
// root:
//   g++ -std=c++20 -fPIC tools/assets/draw_community_assets.cpp -o /tmp/draw_community_assets \
//       $(pkg-config --cflags --libs Qt6Gui) && QT_QPA_PLATFORM=offscreen /tmp/draw_community_assets assets

#include "asset_canvas.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    asset_canvas::openOutputFolder(argc, argv);

    // A shelf of sim-racing gear in silhouette: wheel, pedals and a shifter under warm light.
    asset_canvas::draw(QStringLiteral("store_banner.png"), {1200, 250}, [](QPainter& p, QSizeF s) {
        QLinearGradient sky(0, 0, s.width(), s.height());
        sky.setColorAt(0, QColor("#BF360C"));
        sky.setColorAt(0.5, QColor("#3E2723"));
        sky.setColorAt(1, QColor("#0D47A1"));
        p.fillRect(QRectF(QPointF(), s), sky);
        p.setPen(QPen(QColor(255, 255, 255, 40), 2));
        for (int x = -200; x < s.width(); x += 60)
            p.drawLine(QPointF(x, s.height()), QPointF(x + 200, 0));
        p.setPen(QPen(QColor("#FFCC80"), 14));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(220, 125), 80, 80);
        p.drawLine(QPointF(140, 125), QPointF(300, 125));
        p.drawLine(QPointF(220, 125), QPointF(220, 205));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#FFCC80"));
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(900 + i * 70, 110 + i * 8, 46, 110 - i * 8), 8, 8);
        p.drawRoundedRect(QRectF(1110, 60, 16, 150), 6, 6);
        p.drawEllipse(QPointF(1118, 60), 22, 22);
    }, true);

    // A paint-brush stroke under the words of the livery-sharing service.
    asset_canvas::draw(QStringLiteral("tradingpaints_logo.png"), {260, 160}, [](QPainter& p, QSizeF s) {
        QPainterPath stroke;
        stroke.moveTo(10, 120);
        stroke.cubicTo(80, 60, 170, 150, 250, 90);
        p.setPen(QPen(QColor("#FFC107"), 22, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(stroke);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(44);
        font.setWeight(QFont::Black);
        font.setItalic(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, s.width(), s.height() * 0.55), Qt::AlignCenter, QStringLiteral("TRADING"));
        p.drawText(QRectF(0, s.height() * 0.4, s.width(), s.height() * 0.55), Qt::AlignCenter, QStringLiteral("PAINTS"));
    }, true);
    return 0;
}
