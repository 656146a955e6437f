import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// Pull-to-refresh for a Flickable: dragging the page down past its top by more
// than the threshold and letting go asks for a refresh. The spinner stays while
// `refreshing` holds. F5 asks too, for keyboard users.
Item {
    id: pull
    required property Flickable flickable
    property bool refreshing: false
    property bool active: true
    property real threshold: 80
    signal refreshRequested()

    readonly property real pulled: Math.max(0, flickable.originY - flickable.contentY)
    readonly property bool armed: pulled >= threshold

    z: 10
    width: 40
    height: 40
    anchors.horizontalCenter: parent.horizontalCenter
    y: refreshing ? 20 : Math.min(pulled, threshold + 20) - height
    visible: active && (refreshing || pulled > 4)

    function request() {
        if (pull.active && !pull.refreshing)
            pull.refreshRequested()
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: ZorvaneTheme.card
        border.width: 1
        border.color: ZorvaneTheme.outline
    }
    BusyIndicator {
        anchors.centerIn: parent
        width: 34
        height: 34
        running: pull.refreshing
        visible: running
        Material.accent: ZorvaneTheme.brandViolet
    }
    Label {
        anchors.centerIn: parent
        visible: !pull.refreshing
        text: "refresh"
        font.family: ZorvaneTheme.iconFontFamily
        Accessible.ignored: true
        font.pixelSize: 24
        rotation: Math.min(1, pull.pulled / pull.threshold) * 300
        opacity: pull.armed ? 1 : 0.55
        color: ZorvaneTheme.brandViolet
    }

    Connections {
        target: pull.flickable
        function onDragEnded() {
            if (pull.armed)
                pull.request()
        }
    }
    Shortcut {
        sequence: StandardKey.Refresh
        enabled: pull.active
        onActivated: pull.request()
    }
}
