import QtQuick
import QtQuick.Controls
import Zorvane

// A link inside running text: bold, underlined, violet, with a hand cursor,
// reachable with Tab and opened with Space or Enter.
AbstractButton {
    id: link
    focusPolicy: Qt.StrongFocus
    padding: 2
    Accessible.role: Accessible.Link
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    contentItem: Text {
        text: link.text
        color: ZorvaneTheme.brandViolet
        font.pixelSize: 14
        font.bold: true
        font.underline: true
        font.family: ZorvaneTheme.fontFamily
    }
    background: Rectangle {
        radius: 4
        color: "transparent"
        border.width: link.visualFocus ? 1.5 : 0
        border.color: ZorvaneTheme.brandBlue
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
