#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <utility>

namespace gridhawk {

class TelemetryPageState;

// One SessionRecord as written: every key with its value, in the record's order. The last entry
// is "timestamp", a server time stamp the database fills in.
using SessionRecordFields = QList<std::pair<QString, QVariant>>;

// The record of the session at this moment, from the page's last accepted record (or the page's
// defaults when none arrived).
GRIDHAWK_APP_EXPORT SessionRecordFields buildSessionRecord(const TelemetryPageState& state);
GRIDHAWK_APP_EXPORT QVariantMap sessionRecordData(const SessionRecordFields& fields);

// What the driver reads when the record could not be written: that it was not saved and why, in
// a sentence; the back end's own text of `failure` goes to the log only.
GRIDHAWK_APP_EXPORT QString sessionNotSavedText(const QString& failure);

// Adds the session record to users/{uid}/sessions of the signed-in user; does nothing when nobody
// is signed in. The record is taken before the first await, so values that arrive while the write
// runs do not change it. A failed write is printed, logged and shown on the page (when it is still
// open); it is not retried.
GRIDHAWK_APP_EXPORT QCoro::Task<> logSessionToFirebase(TelemetryPageState& state);

}  // namespace gridhawk
