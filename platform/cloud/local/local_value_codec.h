#pragma once

// How the local back end keeps document data in SQLite: one JSON text per document, written so
// that SQLite's JSON functions can filter and order on top-level fields while every value keeps
// its kind. Integers and reals stay apart (1.0 is written "1.0"), timestamps are {"$ts": epoch
// milliseconds}, and a map key that starts with "$" is stored with one more "$" so that it can
// never be taken for a tag.

#include "platform/core/export.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <nlohmann/json.hpp>

namespace gridhawk::cloud::local {

// Brings a value the app hands in to one of the stored kinds (int -> qint64, float -> double,
// QStringList -> list, invalid -> null). Throws CloudError for a kind the store cannot keep
// (bytes, dates without time, NaN...), naming `field`.
GRIDHAWK_PLATFORM_EXPORT QVariant normaliseValue(const QVariant& value, const QString& field);
GRIDHAWK_PLATFORM_EXPORT QVariantMap normaliseMap(const QVariantMap& map, const QString& field = {});

GRIDHAWK_PLATFORM_EXPORT nlohmann::json encodeValue(const QVariant& normalised);
GRIDHAWK_PLATFORM_EXPORT QVariant decodeValue(const nlohmann::json& json);

GRIDHAWK_PLATFORM_EXPORT QString encodeDocument(const QVariantMap& normalised);
// Throws CloudError when the stored text is not a document this codec wrote.
GRIDHAWK_PLATFORM_EXPORT QVariantMap decodeDocument(const QString& text);

// Two normalised values are equal; numbers compare by value (1 equals 1.0), as in queries.
GRIDHAWK_PLATFORM_EXPORT bool sameValue(const QVariant& a, const QVariant& b);
// Two normalised values are the same in kind and value: 5 is not 5.0, and 2^53 + 1 is not 2^53.
GRIDHAWK_PLATFORM_EXPORT bool identicalValue(const QVariant& a, const QVariant& b);

// The name a top-level field is stored under (see above), for SQLite's JSON paths.
GRIDHAWK_PLATFORM_EXPORT QString storedFieldName(const QString& field);

// Throws CloudError ("invalid-argument") when `text` holds a UTF-16 surrogate without its partner:
// it cannot be written as UTF-8, so two different names would be stored as one.
GRIDHAWK_PLATFORM_EXPORT void requireWellFormed(const QString& text, const QString& what);

GRIDHAWK_PLATFORM_EXPORT QVariant nullValue();
GRIDHAWK_PLATFORM_EXPORT bool isNullValue(const QVariant& value);

}  // namespace gridhawk::cloud::local
