#pragma once

#include "platform/core/export.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

namespace gridhawk {

// The dashboard's version label for a product version: "v1.5.5.2 ☁️".
GRIDHAWK_APP_EXPORT QString versionLabelText(const QString& version);
// Numeric parts of a version text: "1.5.5.2" (a leading "v" is allowed), optionally followed by a
// suffix that starts with "-" or "+" ("1.6.0-beta", "2.0+build7"); the suffix is not part of the
// result, so versions compare by their numbers alone. The version label's text reads as its
// version: whoever keeps the release document may copy the label as the program shows it.
// Nothing when the text is not a dotted list of whole numbers with at most such a suffix.
GRIDHAWK_APP_EXPORT std::optional<QList<qulonglong>> parseVersion(const QString& text);
// Part by part over the longer of the two, a missing part counting as 0 ("1.6" equals "1.6.0",
// "1.6.0.1" is newer than "1.6.0"): negative, 0 or positive.
GRIDHAWK_APP_EXPORT int compareVersions(const QList<qulonglong>& a, const QList<qulonglong>& b);

// What the stored release document says, from the fields of app_settings/windows.
struct UpdateOffer {
    QString latestVersion;
    QString downloadUrl;
    QString changelog;
};

enum class UpdateVerdict { NoDocument, UpToDate, UpdateAvailable };

struct UpdateDecision {
    UpdateVerdict verdict = UpdateVerdict::NoDocument;
    UpdateOffer offer;
};

class GRIDHAWK_APP_EXPORT UpdateCheckError : public std::runtime_error {
public:
    explicit UpdateCheckError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Compares the stored latest version with the running product's version. A document without a
// latest version or a download address offers nothing. Throws UpdateCheckError when either
// version is not a version text.
GRIDHAWK_APP_EXPORT UpdateDecision decideUpdate(bool documentExists, const QVariantMap& data,
                                                const QString& productVersion);

}  // namespace gridhawk
