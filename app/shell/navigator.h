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

    // Opens `page` on top. A page kept single that is open already is not opened again: the
    // pages above it are closed, so that it is the one on top.
    Q_INVOKABLE void push(const QUrl& page, const QVariantMap& properties = {});
    Q_INVOKABLE void replace(const QUrl& page, const QVariantMap& properties = {});
    Q_INVOKABLE void pop();
    int depth() const;
    // The page on top, or nullptr.
    QQuickItem* currentPage() const;
    // The open page made from `page` nearest the top, or nullptr.
    QQuickItem* openPage(const QUrl& page) const;

    // Pages of which the stack holds one at most (a page that owns a port, a process or the
    // window's mode cannot have a second copy).
    void keepSingle(const QUrl& page);

Q_SIGNALS:
    void depthChanged();
    void currentPageChanged();

private:
    Navigator() = default;
    // Pops until `page` is on top.
    void popTo(QQuickItem* page);
    void remember(const QVariant& madePage, const QUrl& url);

    QPointer<QQuickItem> m_stackView;
    QList<QUrl> m_single;
};

// `navigatorKey`: the same navigator for every reader during the whole run.
inline Navigator& navigatorKey()
{
    return Navigator::instance();
}

}  // namespace gridhawk
