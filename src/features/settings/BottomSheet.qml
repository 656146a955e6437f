import QtQuick
import QtQuick.Controls
import Zorvane

// A sheet rising from the bottom of the window, with a grab handle.
Popup {
    id: sheet
    default property alias content: body.data
    parent: Overlay.overlay
    modal: true
    focus: true
    width: Math.min(parent ? parent.width : 600, 600)
    x: parent ? (parent.width - width) / 2 : 0
    property real lift: 0
    height: outer.implicitHeight
    y: parent ? parent.height - height + lift : 0
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    enter: Transition { NumberAnimation { property: "lift"; from: sheet.height; to: 0; duration: 220; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "lift"; from: 0; to: sheet.height; duration: 180; easing.type: Easing.InCubic } }

    background: Rectangle {
        color: ZorvaneTheme.card
        radius: 28
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 28; color: parent.color }
    }
    Overlay.modal: Rectangle { color: ZorvaneTheme.scrim }

    contentItem: Column {
        id: outer
        topPadding: 12
        bottomPadding: 24
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40; height: 5; radius: 3
            color: ZorvaneTheme.outline
        }
        Item { width: 1; height: 12 }
        Column {
            id: body
            x: 24
            width: sheet.width - 48
            spacing: 12
        }
    }
}
