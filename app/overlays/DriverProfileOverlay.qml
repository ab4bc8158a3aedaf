import QtQuick
import Gridhawk 1.0
import "qrc:/qml/shell/dashboard"

// The DriverProfile overlay: name, avatar, licence, rating, mood and position bar; clock and location.
OverlayPanel {
    id: profile
    required property DriverOverlayModel model
    readonly property bool ready: model?.hasStandings ?? false
    width: 400
    height: ready ? 80 : 50
    padding: 8
    glowColor: "#448AFF"
    glowOpacity: 0.25

    Text {
        objectName: "profileWaiting"
        visible: !profile.ready
        width: parent.width
        height: parent.height
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: "Waiting for Race Data..."
        color: "white"
        font.pixelSize: 14
    }

    Column {
        visible: profile.ready
        width: parent.width
        spacing: 4
        Item {
            width: parent.width
            height: 36
            Row {
                spacing: 6
                anchors.verticalCenter: parent.verticalCenter
                RoundAvatar {
                    width: 28; height: 28
                    anchors.verticalCenter: parent.verticalCenter
                    source: profile.model?.avatarSource ?? ""
                }
                Text {
                    objectName: "profileName"
                    text: profile.model?.driverName ?? ""
                    textFormat: Text.PlainText
                    width: 110
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 13
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
                Image { source: Globals.asset("license.png"); width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "profileLicence"
                    // A licence ("A 4.99") and a rating ("12345") fit; longer ones are cut short of
                    // the mood on the right.
                    width: Math.min(implicitWidth, 48)
                    elide: Text.ElideRight
                    text: profile.model?.licenseClass ?? ""
                    textFormat: Text.PlainText
                    color: profile.model?.licenseColour ?? "white"
                    font.pixelSize: 13
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
                Image { source: Globals.asset("irating.png"); width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "profileRating"
                    width: Math.min(implicitWidth, 40)
                    elide: Text.ElideRight
                    text: profile.model?.iRating ?? ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 13
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Column {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    objectName: "profileMood"
                    anchors.right: parent.right
                    text: profile.model?.moodWord ?? ""
                    color: "white"
                    font.pixelSize: 12
                }
                Rectangle {
                    objectName: "positionTrack"
                    width: 80; height: 10; radius: 5
                    color: "#424242"
                    Rectangle {
                        objectName: "positionFill"
                        height: parent.height
                        radius: 5
                        width: profile.model?.positionBarFill ?? 0
                        color: profile.model?.positionBarColour ?? "#9E9E9E"
                        Behavior on width { NumberAnimation { duration: 500 } }
                        // The glow, in the bar's colour at 60 %.
                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: -2
                            radius: 7
                            color: "transparent"
                            border.width: 2
                            border.color: parent.color
                            opacity: 0.6
                            visible: parent.width > 0
                        }
                    }
                }
            }
        }
        Item {
            width: parent.width
            height: 18
            Text {
                id: clock
                objectName: "profileClock"
                text: profile.model?.clockText ?? ""
                color: "#B0BEC5"
                font.pixelSize: 12
            }
            Text {
                objectName: "profileLocation"
                anchors.right: parent.right
                width: Math.min(implicitWidth, parent.width - clock.implicitWidth - 12)
                elide: Text.ElideRight
                text: profile.model?.locationText ?? ""
                textFormat: Text.PlainText
                color: "#B0BEC5"
                font.pixelSize: 12
            }
        }
    }
}
