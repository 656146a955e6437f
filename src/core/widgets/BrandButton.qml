import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// The full-width raised button of the brand: violet, rounded, 54 high, with a
// spinner in place of its label while busy.
Button {
    id: button
    property bool busy: false
    property color fill: ZorvaneTheme.brandViolet
    property color ink: "white"
    height: ZorvaneTheme.buttonHeight
    implicitHeight: ZorvaneTheme.buttonHeight
    enabled: !busy
    font.pixelSize: 15
    font.weight: Font.Bold
    font.letterSpacing: 1
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: ZorvaneTheme.fieldRadius
        color: button.busy ? Qt.lighter(button.fill, 1.35)
             : !button.enabled ? ZorvaneTheme.neutralVariant
             : button.down ? Qt.darker(button.fill, 1.15)
             : button.hovered ? Qt.lighter(button.fill, 1.08) : button.fill
        border.width: button.visualFocus ? 2 : 0
        border.color: ZorvaneTheme.brandBlue
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    contentItem: Item {
        implicitHeight: 24
        Label {
            anchors.centerIn: parent
            visible: !button.busy
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: button.ink
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: button.busy
            running: button.busy
            width: 28; height: 28
            Material.accent: button.ink
            Accessible.name: "Loading"
        }
    }
}
