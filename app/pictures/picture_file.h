#pragma once

// Reading a picture file whose name came from elsewhere: only a regular file (links followed),
// never more than a limit. A device reports size 0 and never ends, a pipe blocks, so the bytes
// read are counted rather than the size trusted.

#include "platform/core/export.h"

#include <QByteArray>
#include <QString>

namespace gridhawk::pictures {

struct FileBytes {
    enum Error { None, NotAFile, CannotOpen, TooLarge, CannotRead };
    Error error = None;
    QByteArray bytes;
    QString errorString;  // the system's text for CannotOpen and CannotRead
};

// The whole of the regular file at `path` when it holds at most `maxBytes`.
GRIDHAWK_APP_EXPORT FileBytes readRegularFile(const QString& path, qint64 maxBytes);

}  // namespace gridhawk::pictures
