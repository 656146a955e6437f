import QtQuick
import QtQuick.Controls
import Zorvane

// Where the keyboard is: a ring around the control that has the focus while
// the keyboard is in use, over pages and sheets alike, so a student who does
// not use a mouse always sees what Space or Enter will press. A click puts it
// away. The root window holds the only one.
Item {
    id: ring
    property Item target: null
    // Only while the keyboard is in use, and only on what Tab can reach: the
    // page that takes the exam's letter keys holds the focus too.
    readonly property bool shown: target !== null && target.visible && KeyboardFocus.active
                                  && target.activeFocusOnTab === true
    parent: Overlay.overlay
    z: 100000
    visible: shown
    // Drawn over everything, it must never take a press.
    enabled: false

    function place() {
        if (!shown || !parent)
            return
        const r = target.mapToItem(parent, 0, 0, target.width, target.height)
        x = r.x - 3
        y = r.y - 3
        width = r.width + 6
        height = r.height + 6
    }
    onShownChanged: place()
    onTargetChanged: place()
    // Lists scroll and sheets slide with the control in them: follow it while shown.
    Timer {
        interval: 40
        repeat: true
        running: ring.shown
        onTriggered: ring.place()
    }

    Rectangle {
        anchors.fill: parent
        radius: Math.min(14, height / 2)
        color: "transparent"
        border.width: 3
        border.color: ZorvaneTheme.focusBorder
        Rectangle {
            // A thin light edge inside keeps the ring seen on the brand colours.
            anchors.fill: parent
            anchors.margins: 3
            radius: Math.max(0, parent.radius - 3)
            color: "transparent"
            border.width: 1
            border.color: ZorvaneTheme.pageBackground
            opacity: 0.8
        }
    }
}
