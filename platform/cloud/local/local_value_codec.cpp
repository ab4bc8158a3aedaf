/*
 * Converts document values between Qt variants and JSON for storage. normaliseValue and
 * normaliseMap first reduce each accepted variant to null, bool, qint64, double, QString,
 * QDateTime, list or map, refusing what cannot be stored; encodeValue accepts only those kinds and
 * decodeValue maps JSON back to them. A timestamp is stored as a one-key object under "$ts", so
 * map keys beginning with '$' get one more '$' when stored and lose it when read, which keeps a
 * user's "$ts" key from being taken for a timestamp. encodeDocument and decodeDocument apply this
 * to whole documents, and sameValue and identicalValue compare values by their encoded forms.
 */
#include "platform/cloud/local/local_value_codec.h"

#include "platform/cloud/cloud.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace gridhawk::cloud::local {

namespace {

constexpr char kTimestampTag[] = "$ts";

// Builds the dotted name used only in error messages: parent "profile" and key "age" give
// "profile.age", and at the top level the key stands alone.
QString fieldName(const QString& parent, const QString& key)
{
    return parent.isEmpty() ? key : parent + QLatin1Char('.') + key;
}

std::string storedKey(const QString& key)
{
    return storedFieldName(key).toStdString();
}

// Reverses storedFieldName: "$$ts" becomes "$ts"; a key with one leading '$' or none is kept as
// is.
QString appKey(const std::string& stored)
{
    const QString key = QString::fromStdString(stored);
    return key.startsWith(QLatin1String("$$")) ? key.mid(1) : key;
}

[[noreturn]] void unsupported(const QString& field, const QString& kind)
{
    throw CloudError(QStringLiteral("invalid-argument: field \"%1\" holds a value of kind %2, which cannot be stored")
                         .arg(field, kind));
}

}  // namespace

// Any key starting with '$' gains one more, e.g. "$ts" becomes "$$ts", so no map key written by
// encodeValue starts with a single '$'; that form is left to the timestamp tag.
QString storedFieldName(const QString& field)
{
    return field.startsWith(QLatin1Char('$')) ? QLatin1Char('$') + field : field;
}

void requireWellFormed(const QString& text, const QString& what)
{
    if (!text.isValidUtf16())
        throw CloudError(QStringLiteral("invalid-argument: %1 holds a UTF-16 surrogate without its partner").arg(what));
}

QVariant nullValue()
{
    return QVariant::fromValue(nullptr);
}

// An invalid QVariant and one holding nullptr both count as null; normaliseValue turns either into
// the nullptr form.
bool isNullValue(const QVariant& value)
{
    return !value.isValid() || value.metaType().id() == QMetaType::Nullptr;
}

// Widening every integer type to qint64 and every real to double makes equal numbers of different
// C++ types store and compare alike: int 5 and uchar 5 both become qint64 5.
QVariant normaliseValue(const QVariant& value, const QString& field)
{
    if (isNullValue(value))
        return nullValue();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant::fromValue<qint64>(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 v = value.toULongLong();
        // Values up to 9223372036854775807 fit; anything above, such as 2^63, throws rather than
        // being stored as a negative number.
        if (v > quint64(std::numeric_limits<qint64>::max()))
            unsupported(field, QStringLiteral("unsigned integer above the 64-bit signed range"));
        return QVariant::fromValue<qint64>(qint64(v));
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double v = value.toDouble();
        // NaN and the infinities have no JSON number form, so they are refused here instead of
        // failing later in the encoder.
        if (!std::isfinite(v))
            unsupported(field, QStringLiteral("non-finite real"));
        return QVariant(v);
    }
    case QMetaType::QString: {
        // UTF-8 has no way to write a lone surrogate: stored, it would come back as "?".
        const QString text = value.toString();
        requireWellFormed(text, QStringLiteral("field \"%1\"").arg(field));
        return QVariant(text);
    }
    case QMetaType::QDateTime: {
        const QDateTime time = value.toDateTime();
        if (!time.isValid())
            unsupported(field, QStringLiteral("invalid date-time"));
        // Rebuilding from milliseconds keeps only the instant, which is all the "$ts" encoding
        // stores.
        return QVariant(QDateTime::fromMSecsSinceEpoch(time.toMSecsSinceEpoch()));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QVariantList out;
        const QVariantList in = value.toList();
        // Error names carry the index, e.g. "tags[2]", and nest with map names as in "a.b[0]"; a
        // QStringList comes out as a list of strings.
        for (qsizetype i = 0; i < in.size(); ++i)
            out.append(normaliseValue(in.at(i), QStringLiteral("%1[%2]").arg(field).arg(i)));
        return out;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return normaliseMap(value.toMap(), field);
    default:
        if (value.metaType() == QMetaType::fromType<FieldValue>())
            throw CloudError(QStringLiteral("invalid-argument: field \"%1\" holds a field value where only plain values are allowed")
                                 .arg(field));
        unsupported(field, QString::fromLatin1(value.metaType().name()));
    }
}

// Empty keys are refused and each key must be well-formed before its value is checked; with an
// empty `field` the values are named by their keys alone.
QVariantMap normaliseMap(const QVariantMap& map, const QString& field)
{
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().isEmpty())
            throw CloudError(QStringLiteral("invalid-argument: a map in \"%1\" has an empty key").arg(field));
        requireWellFormed(it.key(), QStringLiteral("a key of a map in \"%1\"").arg(field));
        out.insert(it.key(), normaliseValue(it.value(), fieldName(field, it.key())));
    }
    return out;
}

// Expects normalised input: a plain int throws the internal error here, since the only integer
// kind accepted is LongLong. Map keys pass through storedKey, and nlohmann's default object keeps
// its keys in sorted order.
nlohmann::json encodeValue(const QVariant& v)
{
    if (isNullValue(v))
        return nullptr;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QString:
        return v.toString().toStdString();
    case QMetaType::QDateTime:
        return nlohmann::json{{kTimestampTag, v.toDateTime().toMSecsSinceEpoch()}};
    case QMetaType::QVariantList: {
        nlohmann::json array = nlohmann::json::array();
        for (const QVariant& element : v.toList())
            array.push_back(encodeValue(element));
        return array;
    }
    case QMetaType::QVariantMap: {
        nlohmann::json object = nlohmann::json::object();
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[storedKey(it.key())] = encodeValue(it.value());
        return object;
    }
    default:
        throw CloudError(QStringLiteral("internal: value of kind %1 reached the encoder unnormalised")
                             .arg(QString::fromLatin1(v.metaType().name())));
    }
}

// Integers of either JSON sign kind come back as qint64 and reals as double, the same kinds
// normaliseValue produces.
QVariant decodeValue(const nlohmann::json& json)
{
    switch (json.type()) {
    case nlohmann::json::value_t::null:
        return nullValue();
    case nlohmann::json::value_t::boolean:
        return QVariant(json.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return QVariant::fromValue<qint64>(json.get<qint64>());
    case nlohmann::json::value_t::number_unsigned:
        return QVariant::fromValue<qint64>(qint64(json.get<quint64>()));
    case nlohmann::json::value_t::number_float:
        return QVariant(json.get<double>());
    case nlohmann::json::value_t::string:
        return QVariant(QString::fromStdString(json.get<std::string>()));
    case nlohmann::json::value_t::array: {
        QVariantList list;
        for (const auto& element : json)
            list.append(decodeValue(element));
        return list;
    }
    case nlohmann::json::value_t::object: {
        // Only an object whose single key is "$ts" with an integer value is a timestamp; {"$ts":
        // 1.5}, or one with a second key, is decoded as a map.
        if (json.size() == 1 && json.contains(kTimestampTag) && json[kTimestampTag].is_number_integer())
            return QVariant(QDateTime::fromMSecsSinceEpoch(json[kTimestampTag].get<qint64>()));
        QVariantMap map;
        for (auto it = json.begin(); it != json.end(); ++it)
            map.insert(appKey(it.key()), decodeValue(it.value()));
        return map;
    }
    default:
        // Any other JSON type means the stored text did not come from encodeValue.
        throw CloudError(QStringLiteral("data-loss: a stored value has an unknown kind"));
    }
}

QString encodeDocument(const QVariantMap& normalised)
{
    return QString::fromStdString(encodeValue(normalised).dump());
}

QVariantMap decodeDocument(const QString& text)
{
    // With exceptions off the parser marks bad text as discarded instead of throwing; bad text and
    // a top-level value that is not an object both become data-loss.
    const nlohmann::json json = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw CloudError(QStringLiteral("data-loss: a stored document is not readable"));
    return decodeValue(json).toMap();
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    // nlohmann compares numbers across kinds, so qint64 1 and double 1.0 are the same here; both
    // values must already be normalised, or encodeValue throws.
    return encodeValue(a) == encodeValue(b);
}

// Integer 1 dumps as "1" and real 1.0 as "1.0", so these differ here while sameValue holds them
// equal.
bool identicalValue(const QVariant& a, const QVariant& b)
{
    // nlohmann compares an integer with a real by value; their texts keep the kinds apart.
    return encodeValue(a).dump() == encodeValue(b).dump();
}

}  // namespace gridhawk::cloud::local
