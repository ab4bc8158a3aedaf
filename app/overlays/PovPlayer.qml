import QtQuick
import QtWebEngine
import Gridhawk 1.0

// The video service's embedded player for one controller. Our page around the player reports the
// player's events as console lines; the controller's commands run in that page.
WebEngineView {
    id: view
    objectName: "povWebView"
    required property PovPlayerController controller

    profile: Globals.appWebViewEnvironment ? Globals.appWebViewEnvironment.profile : WebEngine.defaultProfile
    settings.playbackRequiresUserGesture: false
    backgroundColor: "black"

    onJavaScriptConsoleMessage: function(level, message, lineNumber, sourceID) {
        if (view.controller)
            view.controller.handleMessage(message)
    }
    Connections {
        target: view.controller
        function onCommandRequested(script) { view.runJavaScript(script) }
    }
    Component.onCompleted: {
        controller.attachView()
        view.loadHtml(controller.pageHtml, controller.pageBaseUrl)
    }
    Component.onDestruction: {
        // No navigation may reach the view once it is going: Qt 6.4's view can crash on one.
        view.stop()
        if (view.controller)
            view.controller.detachView()
    }
}
