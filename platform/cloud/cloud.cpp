/*
 * Builds the FieldValue markers that a write hands to the back end and reads them back out of a
 * QVariant. It also gives CloudAuth its auth-state subscription: the current user is delivered
 * once on the event loop, and then each authStateChanged.
 */
#include "platform/cloud/cloud.h"

#include <QPointer>

namespace gridhawk::cloud {

namespace {
// Every factory goes through this helper. ServerTimestamp and Delete leave the operand as a null
// QVariant.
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
    // Only an exact FieldValue metatype matches. A plain qint64, list or map gives nullopt rather
    // than being converted.
    if (value.metaType() != QMetaType::fromType<FieldValue>())
        return std::nullopt;
    return value.value<FieldValue>();
}

CloudStream::~CloudStream() = default;

QMetaObject::Connection CloudAuth::watchAuthState(
    QObject* context, std::function<void(const std::optional<CloudUser>&)> listener)
{
    // The first value is read when the queued call runs, so a sign-in between subscribing and
    // that call is not delivered twice with a stale value first.
    QPointer<CloudAuth> self(this);
    QMetaObject::invokeMethod(
        context, [self, listener] {
            // If the auth object is destroyed before the queued call runs, the listener gets no
            // first value.
            if (self)
                listener(self->currentUser());
        },
        Qt::QueuedConnection);
    // Both the queued first call and this connection run on `context`'s thread and end with it.
    // Disconnecting the returned connection does not cancel a first call that is already queued.
    return connect(this, &CloudAuth::authStateChanged, context,
                   [listener](const std::optional<CloudUser>& user) { listener(user); });
}

}  // namespace gridhawk::cloud
