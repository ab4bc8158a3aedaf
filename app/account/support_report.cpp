/*
 * Holds the data side of the two support reports: a fixed table of texts for each kind, and the
 * checks and shaping that turn a dialog's three fields into the stored document. Each helper trims
 * before it judges or stores, so the emptiness check and the stored document see the same text.
 */
#include "app/account/support_report.h"

#include "platform/cloud/cloud.h"

namespace gridhawk::support {

// Both tables are function-local statics, built on first use and returned by reference. Any kind
// other than BugReport gets the feature table.
const ReportTexts& reportTexts(ReportKind kind)
{
    static const ReportTexts bug{
        QStringLiteral("bug_reports"),
        QStringLiteral("Report a Bug 🐞"),
        QStringLiteral("Your Name"),
        QStringLiteral("Bug Title"),
        QStringLiteral("Describe the issue"),
        QStringLiteral("#FF5252"),
        QStringLiteral("#FFFFFF"),
        QStringLiteral("Bug report submitted successfully!"),
        QStringLiteral("Error submitting bug report."),
    };
    static const ReportTexts feature{
        QStringLiteral("feature_requests"),
        QStringLiteral("Feature Request 💡"),
        QStringLiteral("Your Name"),
        QStringLiteral("Feature Title"),
        QStringLiteral("Request Details"),
        QStringLiteral("#FFEB3B"),
        QStringLiteral("#000000"),
        QStringLiteral("Feature request submitted successfully!"),
        QStringLiteral("Error submitting request."),
    };
    return kind == ReportKind::BugReport ? bug : feature;
}

ReportFields trimmedFields(const ReportFields& fields)
{
    return {fields.name.trimmed(), fields.title.trimmed(), fields.message.trimmed()};
}

// Blanks alone count as empty: a title of three spaces trims to nothing and fails the check.
bool hasEmptyField(const ReportFields& fields)
{
    const ReportFields trimmed = trimmedFields(fields);
    return trimmed.name.isEmpty() || trimmed.title.isEmpty() || trimmed.message.isEmpty();
}

// A name typed as " Ann " is stored as "Ann". The timestamp is a server-side value, so the server
// fills in the time.
QVariantMap reportDocument(const ReportFields& fields)
{
    const ReportFields trimmed = trimmedFields(fields);
    return {
        {QStringLiteral("name"), trimmed.name},
        {QStringLiteral("title"), trimmed.title},
        {QStringLiteral("message"), trimmed.message},
        {QStringLiteral("timestamp"), cloud::FieldValue::serverTimestamp()},
    };
}

QString fillInAllFieldsText()
{
    return QStringLiteral("Please fill in all fields.");
}

}  // namespace gridhawk::support
