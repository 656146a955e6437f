import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// A flat button of the card's action bar: an icon and a short label.
AbstractButton {
    id: button
    property string iconName: ""
    property color ink: ZorvaneTheme.muted

    implicitHeight: 40
    implicitWidth: row.implicitWidth + 24
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 20
        color: button.down ? Qt.rgba(button.ink.r, button.ink.g, button.ink.b, 0.18)
             : button.hovered ? Qt.rgba(button.ink.r, button.ink.g, button.ink.b, 0.09) : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: ZorvaneTheme.focusBorder
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Label {
                text: button.iconName
                font.family: ZorvaneTheme.iconFontFamily
                Accessible.ignored: true
                font.pixelSize: 20
                color: button.ink
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: button.text
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: button.ink
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
