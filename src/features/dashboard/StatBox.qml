import QtQuick
import QtQuick.Controls
import Zorvane

// A tinted label-and-value box; the home dashboard lines three of them up.
Item {
    id: box
    property string label: ""
    property string value: ""
    property color color: ZorvaneTheme.primary
    readonly property color tint: Qt.rgba(box.color.r, box.color.g, box.color.b, 0.10)

    implicitWidth: 110 + 12
    implicitHeight: 78
    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + value

    Rectangle {
        width: 110
        height: parent.height
        radius: 14
        color: box.tint
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 4
            Label {
                objectName: "statLabel"
                width: parent.width
                text: box.label
                textFormat: Text.PlainText
                // The box's hue, shaded to read on its own tint over the page.
                color: ZorvaneTheme.readableOn(box.color, Qt.tint(ZorvaneTheme.pageBackground, box.tint), 4.5)
                font.pixelSize: 12
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Label {
                objectName: "statValue"
                width: parent.width
                text: box.value
                textFormat: Text.PlainText
                color: ZorvaneTheme.onSurface
                font.pixelSize: 22
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
        }
    }
}
