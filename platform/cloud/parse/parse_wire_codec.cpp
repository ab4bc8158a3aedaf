/*
 * Converts document values between the program's QVariant form and the JSON the server takes.
 * encodeWrite walks a write's top-level fields: each name goes through wireFieldName, and each
 * value becomes either a tagged field-value object or, after normalising, wire form, with wire()
 * recursing through lists and maps. decodeValue reverses this. It recognises single-key "$i" and
 * "$t" objects, strips one "$" from "$$" keys, and throws for any other "$" key or any JSON type
 * it does not map.
 */
#include "platform/cloud/parse/parse_wire_codec.h"

#include "platform/cloud/cloud.h"
#include "platform/cloud/local/local_value_codec.h"

#include <QDateTime>
#include <QJsonArray>

namespace gridhawk::cloud::parse {

namespace {

const QString kInt = QStringLiteral("$i");
const QString kTime = QStringLiteral("$t");
const QString kFieldValue = QStringLiteral("$fv");

// Expects a value already passed through local::normaliseValue; any type not listed below throws.
QJsonValue wire(const QVariant& v)
{
    if (local::isNullValue(v))
        return QJsonValue(QJsonValue::Null);
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong:
        // Example: 9007199254740993 travels as {"$i":"9007199254740993"}; as a JSON number, a
        // double, it would lose its last digit.
        return QJsonObject{{kInt, QString::number(v.toLongLong())}};
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QDateTime:
        // Milliseconds since the epoch, held exactly as a double up to 2^53.
        return QJsonObject{{kTime, double(v.toDateTime().toMSecsSinceEpoch())}};
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& element : v.toList())
            array.append(wire(element));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key().startsWith(QLatin1Char('$')) ? QLatin1Char('$') + it.key() : it.key(), wire(it.value()));
        return object;
    }
    default:
        throw CloudError(QStringLiteral("internal: value of kind %1 reached the encoder unnormalised")
                             .arg(QString::fromLatin1(v.metaType().name())));
    }
}

// Delete, and any value outside the listed kinds, falls through to "delete".
QString kindName(FieldValue::Kind kind)
{
    switch (kind) {
    case FieldValue::Kind::ServerTimestamp:
        return QStringLiteral("serverTimestamp");
    case FieldValue::Kind::Increment:
        return QStringLiteral("increment");
    case FieldValue::Kind::ArrayUnion:
        return QStringLiteral("arrayUnion");
    case FieldValue::Kind::ArrayRemove:
        return QStringLiteral("arrayRemove");
    case FieldValue::Kind::Delete:
        break;
    }
    return QStringLiteral("delete");
}

[[noreturn]] void unreadable()
{
    throw CloudError(QStringLiteral("data-loss: the server sent a value this program cannot read"));
}

}  // namespace

QString wireFieldName(const QString& field)
{
    local::requireWellFormed(field, QStringLiteral("a field name"));
    return local::storedFieldName(field);
}

QJsonValue encodeValue(const QVariant& value, const QString& field)
{
    return wire(local::normaliseValue(value, field));
}

QJsonObject encodeWrite(const QVariantMap& data)
{
    QJsonObject out;
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        // Top-level names are escaped here; nested map keys are escaped inside wire().
        const QString key = wireFieldName(it.key());
        const auto transform = FieldValue::from(it.value());
        if (!transform) {
            out.insert(key, encodeValue(it.value(), it.key()));
            continue;
        }
        QJsonObject tagged{{kFieldValue, kindName(transform->kind)}};
        // Only these three kinds carry an operand in "v"; serverTimestamp and delete go as {"$fv":
        // kind} alone.
        if (transform->kind == FieldValue::Kind::Increment || transform->kind == FieldValue::Kind::ArrayUnion
            || transform->kind == FieldValue::Kind::ArrayRemove)
            tagged.insert(QStringLiteral("v"), encodeValue(transform->operand, it.key()));
        out.insert(key, tagged);
    }
    return out;
}

QVariant decodeValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return local::nullValue();
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        // Every plain JSON number decodes as a double; integers come back only through "$i".
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& element : value.toArray())
            list.append(decodeValue(element));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // A tag counts only as the sole key; an object with "$i" and another key reaches the map
        // branch, which throws on the "$i" key.
        if (object.size() == 1 && object.contains(kInt)) {
            bool ok = false;
            // Text that is not a decimal integer, or is out of qint64 range (e.g. "12a" or
            // "9223372036854775808"), fails here.
            const qint64 v = object.value(kInt).toString().toLongLong(&ok);
            if (!ok)
                unreadable();
            return QVariant::fromValue<qint64>(v);
        }
        if (object.size() == 1 && object.contains(kTime)) {
            if (!object.value(kTime).isDouble())
                unreadable();
            return QDateTime::fromMSecsSinceEpoch(qint64(object.value(kTime).toDouble()));
        }
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it) {
            // "$$x" becomes "$x"; a key with a single leading "$" would be an unknown tag.
            if (it.key().startsWith(QLatin1Char('$')) && !it.key().startsWith(QLatin1String("$$")))
                unreadable();
            map.insert(it.key().startsWith(QLatin1String("$$")) ? it.key().mid(1) : it.key(), decodeValue(it.value()));
        }
        return map;
    }
    default:
        // Undefined values have no mapping.
        unreadable();
    }
}

QVariantMap decodeDocument(const QJsonValue& value)
{
    // Refuses a top-level array or scalar, which toMap() would otherwise turn into an empty map.
    if (!value.isObject())
        unreadable();
    return decodeValue(value).toMap();
}

}  // namespace gridhawk::cloud::parse
