#pragma once

#include "platform/core/export.h"

#include <QString>
#include <QVariantMap>

// The two reports of the support page, bug reports and feature requests: what each dialog says
// and the document it stores. No GUI types, so the table and the rules test alone.
namespace gridhawk::support {

enum class ReportKind { BugReport, FeatureRequest };

// Everything that tells the two twin dialogs apart.
struct ReportTexts {
    QString collection;
    QString dialogTitle;
    QString nameLabel;
    QString titleLabel;
    QString messageLabel;
    QString background;  // dialog background colour
    QString foreground;  // labels, texts and "Cancel"
    QString success;
    QString failure;
};

GRIDHAWK_APP_EXPORT const ReportTexts& reportTexts(ReportKind kind);

// The back end refuses longer fields as well; the form cuts input at the same lengths.
inline constexpr int kMaxNameLength = 100;
inline constexpr int kMaxTitleLength = 200;
inline constexpr int kMaxMessageLength = 5000;

struct ReportFields {
    QString name;
    QString title;
    QString message;
};

// Leading and trailing blanks removed from each field.
GRIDHAWK_APP_EXPORT ReportFields trimmedFields(const ReportFields& fields);
// True when any trimmed field is empty.
GRIDHAWK_APP_EXPORT bool hasEmptyField(const ReportFields& fields);
// The stored document: the trimmed fields and the server's time.
GRIDHAWK_APP_EXPORT QVariantMap reportDocument(const ReportFields& fields);

GRIDHAWK_APP_EXPORT QString fillInAllFieldsText();

}  // namespace gridhawk::support
