import QtQuick
import QtQuick.Controls
import QtWebEngine
import Gridhawk 1.0
import "dashboard"

// One web address in the embedded browser, with the window in full screen while it is open.
// The caller's title is kept but not shown.
Item {
    id: page
    objectName: "inAppWebViewPage"

    property string tradingPaintsLink
    property string title
    property alias pageState: webState
    property alias webView: view

    InAppWebViewPageState {
        id: webState
        tradingPaintsLink: page.tradingPaintsLink
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    WebEngineView {
        id: view
        objectName: "webView"
        anchors.fill: parent
        profile: Globals.appWebViewEnvironment ? Globals.appWebViewEnvironment.profile : WebEngine.defaultProfile

        onLoadProgressChanged: webState.progressChanged(loadProgress)
        onLoadingChanged: function(info) {
            if (info.status === WebEngineView.LoadStartedStatus)
                webState.loadStarted(info.url)
            else if (info.status === WebEngineView.LoadSucceededStatus)
                webState.loadFinished(info.url)
            else if (info.status === WebEngineView.LoadFailedStatus)
                webState.loadFailed(info.url, info.errorCode, info.errorString)
        }
        onJavaScriptConsoleMessage: function(level, message, lineNumber, sourceID) {
            webState.consoleMessage(message)
        }
        Component.onCompleted: {
            webState.webViewCreated()
            // The address is set once the profile is in place.
            view.url = page.tradingPaintsLink
        }
    }

    Rectangle {
        objectName: "progressBar"
        anchors.top: parent.top
        anchors.left: parent.left
        height: 2
        width: parent.width * webState.loadProgress
        color: "#448AFF"
        visible: webState.loadProgress < 1
    }

    CloseButton {
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16
        size: 40
        onClicked: {
            webState.closedByUser()
            Navigator.pop()
        }
    }

    Component.onCompleted: webState.pageStarted()
    Component.onDestruction: webState.pageClosed()
}
