#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>

namespace gridhawk {

// The one navigator of the screen tree (`navigatorKey`): code outside any page opens and closes
// pages through it. The root screen attaches its StackView; QML reaches it as the singleton
// `Navigator` (import Gridhawk 1.0). Pages are QML files, e.g. "qrc:/qml/account/AccountPage.qml".
class GRIDHAWK_APP_EXPORT Navigator : public QObject {
    Q_OBJECT
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    Q_PROPERTY(QQuickItem* currentPage READ currentPage NOTIFY currentPageChanged)
public:
    static Navigator& instance();

    // The StackView of the root screen.
    Q_INVOKABLE void attach(QQuickItem* stackView);
    QQuickItem* stackView() const { return m_stackView; }
    // The root screen's item, over which overlays (the microphone box, notifications) are shown.
    QQuickItem* overlayParent() const;

    Q_INVOKABLE void push(const QUrl& page, const QVariantMap& properties = {});
    Q_INVOKABLE void replace(const QUrl& page, const QVariantMap& properties = {});
    Q_INVOKABLE void pop();
    int depth() const;
    // The page on top, or nullptr.
    QQuickItem* currentPage() const;

Q_SIGNALS:
    void depthChanged();
    void currentPageChanged();

private:
    Navigator() = default;
    QPointer<QQuickItem> m_stackView;
};

// `navigatorKey`: the same navigator for every reader during the whole run.
inline Navigator& navigatorKey()
{
    return Navigator::instance();
}

}  // namespace gridhawk
