// What every asset drawer in this folder shares: the folder the pictures go to, and one picture
// drawn with antialiasing and saved there. Header only, because each drawer is built on its own
// from its one .cpp file (see the build line at the top of each).

#pragma once

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

#include <cstdio>
#include <functional>

namespace asset_canvas {

inline QString& outputFolder()
{
    static QString folder;
    return folder;
}

// The output folder is the first argument ("assets" without one); it is made when missing.
inline void openOutputFolder(int argc, char** argv)
{
    outputFolder() = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets");
    QDir().mkpath(outputFolder());
}

// Paints one picture of `size` on black (or on nothing, when `transparent`) and saves it as
// `name` in the output folder, printing the path written or the one that could not be.
inline void draw(const QString& name, QSize size, const std::function<void(QPainter&, QSizeF)>& paint,
                 bool transparent = false)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(transparent ? Qt::transparent : Qt::black);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        paint(p, QSizeF(size));
    }
    const QString path = QDir(outputFolder()).filePath(name);
    if (!image.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

}  // namespace asset_canvas
