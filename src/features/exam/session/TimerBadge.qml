import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvane

// The countdown: purple normally, red under five minutes.
Rectangle {
    id: badge
    property string text: "0:00"
    property bool warning: false

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 36
    radius: 18
    color: warning ? ZorvaneTheme.dangerSurface : ZorvaneTheme.brandVioletTint
    border.width: 1
    border.color: warning ? ZorvaneTheme.dangerOutline : Qt.rgba(0x6A / 255, 0x11 / 255, 0xCB / 255, 0.3)
    Accessible.role: Accessible.StaticText
    Accessible.name: "Time left " + text

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Label {
            text: "timer"
            font.family: ZorvaneTheme.iconFontFamily
            Accessible.ignored: true
            font.pixelSize: 18
            color: badge.warning ? ZorvaneTheme.danger : ZorvaneTheme.brandViolet
        }
        Label {
            objectName: "timerText"
            text: badge.text
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.weight: Font.Bold
            color: badge.warning ? ZorvaneTheme.danger : ZorvaneTheme.brandViolet
        }
    }
}
