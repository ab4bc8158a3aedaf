#pragma once

#include "platform/core/export.h"

#include <QColor>
#include <QSet>
#include <QString>

namespace gridhawk {

// `showGlobalSnackbar`: a notification bar over the whole app for code outside any page. Each
// distinct text is shown at most once per run; a new text first removes the bar on screen.
GRIDHAWK_APP_EXPORT void showGlobalSnackbar(const QString& message, const QColor& color = QColor(0xFF, 0x52, 0x52));
// `shownSnackMessages`: every text shown so far in this run.
GRIDHAWK_APP_EXPORT const QSet<QString>& shownSnackMessages();
// Tests start each case with a fresh run's set.
GRIDHAWK_APP_EXPORT void forgetShownSnackMessagesForTests();

}  // namespace gridhawk
