/*
 * Decides whether a fetched release document offers a newer version than the running app.
 * decideUpdate reads the document's fields with textField. Only when both a version and a download
 * address are present does it parse both versions with parseVersion and order them with
 * compareVersions. versionLabelText writes the label, which parseVersion can read back.
 */
#include "app/shell/dashboard/update_check.h"

#include <algorithm>

namespace gridhawk {

namespace {

// A field that is present and holds text (or a number written without quotes); else nothing.
std::optional<QString> textField(const QVariantMap& data, const QString& key)
{
    const auto it = data.constFind(key);
    if (it == data.constEnd())
        return std::nullopt;
    const QVariant& value = *it;
    // Numbers count as text, written out as QVariant converts them, so a latest_version of 2 reads
    // as "2"; booleans, nulls, lists and maps read as absent.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return value.toString();
    default:
        return std::nullopt;
    }
}

// What the version label shows after the version.
const QString kLabelMark = QStringLiteral(" ☁️");

}  // namespace

QString versionLabelText(const QString& version)
{
    return QStringLiteral("v") + version + kLabelMark;
}

std::optional<QList<qulonglong>> parseVersion(const QString& text)
{
    QString body = text.trimmed();
    // Reading a label back: "v1.4.2 ☁️" gives 1, 4, 2.
    if (body.endsWith(kLabelMark))
        body = body.chopped(kLabelMark.size()).trimmed();
    if (body.startsWith(QLatin1Char('v')) || body.startsWith(QLatin1Char('V')))
        body.remove(0, 1);
    // A pre-release or build suffix names the same numbers: it neither breaks the check nor makes
    // a version newer than those numbers without it.
    const auto isSuffixStart = [](QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('+'); };
    // Everything from the first - or + on is dropped: "1.2.3-beta" gives 1, 2, 3, while "1.2.3-"
    // and "-beta" are refused.
    const qsizetype suffix = std::find_if(body.cbegin(), body.cend(), isSuffixStart) - body.cbegin();
    if (suffix < body.size()) {
        if (suffix + 1 == body.size())
            return std::nullopt;
        body.truncate(suffix);
    }
    if (body.isEmpty())
        return std::nullopt;
    QList<qulonglong> parts;
    for (const QString& part : body.split(QLatin1Char('.'))) {
        // Empty parts ("1..2"), characters other than digits and parts over 18 digits are refused.
        // Eighteen digits stay below the qulonglong limit, so toULongLong cannot overflow.
        if (part.isEmpty() || part.size() > 18)
            return std::nullopt;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        parts << part.toULongLong();
    }
    return parts;
}

int compareVersions(const QList<qulonglong>& a, const QList<qulonglong>& b)
{
    const qsizetype count = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < count; ++i) {
        // Missing parts count as 0, so 1.2 equals 1.2.0. Parts compare as numbers, so 1.10 is
        // newer than 1.9.
        const qulonglong left = i < a.size() ? a[i] : 0;
        const qulonglong right = i < b.size() ? b[i] : 0;
        if (left != right)
            return left < right ? -1 : 1;
    }
    return 0;
}

UpdateDecision decideUpdate(bool documentExists, const QVariantMap& data, const QString& productVersion)
{
    UpdateDecision decision;
    if (!documentExists)
        return decision;

    const std::optional<QString> latest = textField(data, QStringLiteral("latest_version"));
    const std::optional<QString> download = textField(data, QStringLiteral("download_url"));
    decision.offer.latestVersion = latest.value_or(QString()).trimmed();
    decision.offer.downloadUrl = download.value_or(QString()).trimmed();
    decision.offer.changelog = textField(data, QStringLiteral("changelog")).value_or(QStringLiteral("No changelog provided."));

    // A document lacking a version or a download address means up to date, not an error; the offer
    // still carries what was read.
    if (decision.offer.latestVersion.isEmpty() || decision.offer.downloadUrl.isEmpty()) {
        decision.verdict = UpdateVerdict::UpToDate;
        return decision;
    }
    const auto latestParts = parseVersion(decision.offer.latestVersion);
    if (!latestParts)
        throw UpdateCheckError(QStringLiteral("latest_version \"%1\" is not a version").arg(decision.offer.latestVersion));
    const auto ownParts = parseVersion(productVersion);
    if (!ownParts)
        throw UpdateCheckError(QStringLiteral("the app's version \"%1\" is not a version").arg(productVersion));
    // Only a strictly newer version is offered; an equal or older one counts as up to date.
    decision.verdict = compareVersions(*latestParts, *ownParts) > 0 ? UpdateVerdict::UpdateAvailable
                                                                    : UpdateVerdict::UpToDate;
    return decision;
}

}  // namespace gridhawk
