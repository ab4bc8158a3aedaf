#include "platform/cloud/cloud.h"

namespace gridhawk::cloud {

namespace {
QVariant wrap(FieldValue::Kind kind, const QVariant& operand = {})
{
    FieldValue value;
    value.kind = kind;
    value.operand = operand;
    return QVariant::fromValue(value);
}
}  // namespace

QVariant FieldValue::serverTimestamp() { return wrap(Kind::ServerTimestamp); }
QVariant FieldValue::increment(qint64 step) { return wrap(Kind::Increment, QVariant::fromValue(step)); }
QVariant FieldValue::increment(double step) { return wrap(Kind::Increment, QVariant(step)); }
QVariant FieldValue::arrayUnion(const QVariantList& elements) { return wrap(Kind::ArrayUnion, elements); }
QVariant FieldValue::arrayRemove(const QVariantList& elements) { return wrap(Kind::ArrayRemove, elements); }
QVariant FieldValue::deleteField() { return wrap(Kind::Delete); }

std::optional<FieldValue> FieldValue::from(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<FieldValue>())
        return std::nullopt;
    return value.value<FieldValue>();
}

CloudStream::~CloudStream() = default;

}  // namespace gridhawk::cloud
