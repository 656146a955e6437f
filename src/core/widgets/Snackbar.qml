import QtQuick
import QtQuick.Controls
import Zorvane

// A transient notice at the bottom of the window.
Rectangle {
    id: bar
    property int bottomMargin: 24
    objectName: "snackbar"
    parent: Overlay.overlay
    z: 1000
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    y: parent ? parent.height - height - bottomMargin : 0
    width: Math.min(label.implicitWidth + 40, (parent ? parent.width : 400) - 32)
    height: label.implicitHeight + 28
    radius: 12
    color: ZorvaneTheme.darkText
    opacity: 0
    visible: opacity > 0
    property string text: ""
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    function show(message, ms) {
        text = message
        hideTimer.interval = ms === undefined ? 4000 : ms
        opacity = 1
        hideTimer.restart()
    }

    Behavior on opacity { NumberAnimation { duration: 180 } }
    Timer { id: hideTimer; onTriggered: bar.opacity = 0 }

    Label {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, bar.width - 40)
        text: bar.text
        textFormat: Text.PlainText
        color: "white"
        wrapMode: Text.Wrap
        font.pixelSize: 14
    }
}
