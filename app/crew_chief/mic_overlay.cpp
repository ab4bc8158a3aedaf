#include "app/crew_chief/mic_overlay.h"

#include "app/shell/navigator.h"
#include "platform/core/console.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

namespace gridhawk {

namespace {
const QUrl kBoxUrl(QStringLiteral("qrc:/qml/crew_chief/MicOverlay.qml"));
}  // namespace

MicOverlay& MicOverlay::instance()
{
    static MicOverlay* overlay = new MicOverlay();
    return *overlay;
}

void MicOverlay::show()
{
    if (m_shown)
        return;
    QQuickItem* host = navigatorKey().overlayParent();
    QQmlEngine* engine = host ? qmlEngine(host) : nullptr;
    if (!host || !engine) {
        printLine(QStringLiteral("❌ No overlay available."));
        return;
    }
    QQmlComponent component(engine, kBoxUrl);
    QObject* made = component.beginCreate(qmlContext(host));
    auto* box = qobject_cast<QQuickItem*>(made);
    if (!box) {
        delete made;
        printLine(QStringLiteral("❌ No overlay available: ") + component.errorString());
        return;
    }
    QQmlEngine::setObjectOwnership(box, QQmlEngine::CppOwnership);
    box->setParent(host);
    // In the window first: the box then lifts itself into the window's overlay layer, where
    // dialogs and their dimming are drawn, and lies above them.
    box->setParentItem(host);
    component.completeCreate();
    m_item = box;
    m_shown = true;
    ++m_insertions;
    printLine(QStringLiteral("✅ Mic overlay shown."));
}

void MicOverlay::hide()
{
    if (m_item)
        m_item->deleteLater();
    m_item = nullptr;
    m_shown = false;
}

}  // namespace gridhawk
