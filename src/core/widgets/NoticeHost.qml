import QtQuick
import QtQuick.Controls
import Zorvane

// Shows the notices posted through Notices at the bottom of the window, over
// pages and sheets alike. The root window holds the only one.
Popup {
    id: host
    property string text: ""
    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 24 : 0
    width: parent ? Math.min(parent.width - 32, 560) : 320
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    margins: 0
    z: 1000

    background: Rectangle {
        radius: 12
        color: ZorvaneTheme.darkText
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }
    contentItem: Label {
        objectName: "noticeText"
        text: host.text
        color: "white"
        wrapMode: Text.Wrap
        font.pixelSize: 14
        leftPadding: 18; rightPadding: 18; topPadding: 14; bottomPadding: 14
        Accessible.name: text
    }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 } }

    Timer { id: hide; onTriggered: host.close() }

    function present(text, durationMs) {
        host.text = text
        hide.interval = durationMs > 0 ? durationMs : 4000
        hide.restart()
        host.open()
    }

    Connections {
        target: Notices
        function onPosted(text, durationMs) { host.present(text, durationMs) }
    }
}
