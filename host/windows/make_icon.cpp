// Makes the executable's icon from one of our own images: the part of the picture inside the given
// rectangle, fitted into a 48 x 48 square of 32-bit colour on a dark rounded tile, written as a
// Windows icon file with that one picture.
//   gridhawk_make_icon <picture.png> <x> <y> <width> <height> <out.ico>

#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        std::fprintf(stderr, "usage: gridhawk_make_icon <picture.png> <x> <y> <width> <height> <out.ico>\n");
        return 2;
    }
    const QImage source(args.at(1));
    if (source.isNull()) {
        std::fprintf(stderr, "gridhawk_make_icon: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QRect crop(args.at(2).toInt(), args.at(3).toInt(), args.at(4).toInt(), args.at(5).toInt());
    const QImage mark = source.copy(crop).scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    constexpr int kSize = 48;
    QImage icon(kSize, kSize, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(1, 1, kSize - 2, kSize - 2), 9, 9);
    painter.fillPath(tile, QColor(0x10, 0x14, 0x1c));
    painter.drawImage(QPoint((kSize - mark.width()) / 2, (kSize - mark.height()) / 2), mark);
    painter.end();

    QImageWriter writer(args.at(6), "ico");
    if (!writer.write(icon)) {
        std::fprintf(stderr, "gridhawk_make_icon: cannot write %s: %s\n", qPrintable(args.at(6)),
                     qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
