#pragma once

// Document values as they travel to and from the hosted back end's server (JSON): integers are
// {"$i": "<decimal>"} so that 64-bit values survive the server's JavaScript, reals are plain
// numbers, timestamps are {"$t": epoch milliseconds}, a map key starting with "$" carries one
// more "$", and a field value of a write is {"$fv": kind, "v": operand}.

#include "platform/core/export.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>
#include <QVariantMap>

namespace gridhawk::cloud::parse {

// The data of a write: plain values are normalised (throws CloudError "invalid-argument" for a
// kind that cannot be stored); top-level field values become their tagged form.
GRIDHAWK_PLATFORM_EXPORT QJsonObject encodeWrite(const QVariantMap& data);
// A field name as it travels: one more "$" before a leading "$" (throws CloudError for a name
// with a lone UTF-16 surrogate).
GRIDHAWK_PLATFORM_EXPORT QString wireFieldName(const QString& field);
// One plain value (throws CloudError for kinds that cannot be stored).
GRIDHAWK_PLATFORM_EXPORT QJsonValue encodeValue(const QVariant& value, const QString& field);
// Throws CloudError ("data-loss: ...") for a value this codec does not know.
GRIDHAWK_PLATFORM_EXPORT QVariant decodeValue(const QJsonValue& value);
GRIDHAWK_PLATFORM_EXPORT QVariantMap decodeDocument(const QJsonValue& value);

}  // namespace gridhawk::cloud::parse
