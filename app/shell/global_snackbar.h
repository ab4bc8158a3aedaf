#pragma once

#include "platform/core/export.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QString>

namespace gridhawk {

// Every notification bar of the app (NotificationBar.qml adds itself when it is made), so that the
// global notification can drop what each of them shows or holds in its queue. QML singleton
// `NotificationBars` (import Gridhawk 1.0).
class GRIDHAWK_APP_EXPORT NotificationBars : public QObject {
    Q_OBJECT
public:
    static NotificationBars& instance();
    Q_INVOKABLE void add(QQuickItem* bar);
    // Empties every bar: the message on screen and those waiting, except messages the user must
    // close, unless `untilClosedToo` (a test's fresh start).
    void clearAll(bool untilClosedToo = false);
    // The bars alive now.
    QList<QQuickItem*> bars();

private:
    NotificationBars() = default;
    QList<QPointer<QQuickItem>> m_bars;
};

// How long a global notification stays: the bar's plain time, or until the user closes it (a
// notice that must not pass unread while the splash still covers the program).
enum class SnackbarLife { Timed, UntilClosed };

// `showGlobalSnackbar`: a notification bar over the whole app, above open dialogs, for code
// outside any page. Each distinct text is shown at most once per run; a new text first removes
// every notification bar that is showing or queued, the pages' own included.
GRIDHAWK_APP_EXPORT void showGlobalSnackbar(const QString& message, const QColor& color = QColor(0xFF, 0x52, 0x52),
                                            SnackbarLife life = SnackbarLife::Timed);
// The same notification, once per run, but queued on the app's bar behind what it shows now
// instead of removing the other bars' messages: for a notice that must not hide another.
GRIDHAWK_APP_EXPORT void showGlobalSnackbarAfterOthers(const QString& message,
                                                       const QColor& color = QColor(0xFF, 0x52, 0x52));
// `shownSnackMessages`: every text shown so far in this run.
GRIDHAWK_APP_EXPORT const QSet<QString>& shownSnackMessages();
// Tests start each case with a fresh run's set.
GRIDHAWK_APP_EXPORT void forgetShownSnackMessagesForTests();

}  // namespace gridhawk
