#include "app/pictures/picture_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace gridhawk::pictures {

FileBytes readRegularFile(const QString& path, qint64 maxBytes)
{
    // What is not there at all fails to open, with the system's reason.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return {FileBytes::NotAFile, {}, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {FileBytes::CannotOpen, {}, file.errorString()};
    if (file.size() > maxBytes)
        return {FileBytes::TooLarge, {}, {}};
    // One byte past the limit tells a file that grew since its size was read.
    constexpr qint64 kChunk = 1024 * 1024;
    QByteArray bytes;
    while (bytes.size() <= maxBytes) {
        const QByteArray chunk = file.read(std::min(kChunk, maxBytes + 1 - bytes.size()));
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return {FileBytes::CannotRead, {}, file.errorString()};
            return {FileBytes::None, bytes, {}};
        }
        bytes += chunk;
    }
    return {FileBytes::TooLarge, {}, {}};
}

}  // namespace gridhawk::pictures
