#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QString>

namespace gridhawk {

// Registered as "share": hands a text to the system's share sheet. Where the system has none the
// text goes somewhere the user can paste it from, and the answer says so.
class GRIDHAWK_PLATFORM_EXPORT ShareService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // A notice for the user about where the text went, or "" when the system showed its own sheet.
    virtual QString shareText(const QString& text) = 0;
};

// Linux has no share sheet: the text is put on the clipboard.
class GRIDHAWK_PLATFORM_EXPORT ClipboardShareService : public ShareService {
    Q_OBJECT
public:
    using ShareService::ShareService;
    QString shareText(const QString& text) override;
};

}  // namespace gridhawk
