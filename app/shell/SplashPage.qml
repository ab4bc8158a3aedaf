import QtQuick
import QtQuick.Controls
import Gridhawk 1.0

// Four loading steps over the splash image, then the dashboard.
Item {
    id: page
    objectName: "splashPage"

    property alias pageState: splashState

    SplashPageState {
        id: splashState
        window: page.Window.window
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Image {
        anchors.fill: parent
        source: Globals.asset("splash_bg.png")
        fillMode: Image.PreserveAspectCrop
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.6
    }

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 24

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: Globals.asset("gridhawklogo.png")
            width: Math.min(360, page.width * 0.6)
            fillMode: Image.PreserveAspectFit
        }

        AnimatedImage {
            anchors.horizontalCenter: parent.horizontalCenter
            source: Globals.asset("splash_loading.gif")
            width: 64
            height: 64
            playing: true
            paused: !PageActivity.active
        }

        Text {
            objectName: "stepText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: splashState.stepText
            color: "white"
            font.family: "Courier"
            font.pixelSize: 18
        }

        Item {
            id: bar
            anchors.horizontalCenter: parent.horizontalCenter
            width: page.width - 64
            height: 6

            Rectangle {
                anchors.fill: parent
                radius: 3
                color: "#424242"
            }
            Rectangle {
                objectName: "progressFill"
                height: parent.height
                radius: 3
                color: "#448AFF"
                width: bar.width * splashState.progress
                Behavior on width { NumberAnimation { duration: 300 } }
            }
        }
    }
}
