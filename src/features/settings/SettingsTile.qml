import QtQuick
import QtQuick.Controls
import Zorvane

// One entry of the settings page: a rounded card with a round icon badge,
// title, subtitle and chevron; the whole card is one button.
AbstractButton {
    id: tile
    property string iconName: ""
    property string subtitle: ""
    property bool danger: false
    readonly property color accent: danger ? ZorvaneTheme.danger : ZorvaneTheme.brandViolet
    focusPolicy: Qt.StrongFocus
    implicitHeight: 76
    padding: 16
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: subtitle
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Rectangle {
        radius: 20
        color: tile.down ? Qt.darker(ZorvaneTheme.card, ZorvaneTheme.dark ? 0.8 : 1.04)
             : tile.hovered ? Qt.darker(ZorvaneTheme.card, ZorvaneTheme.dark ? 0.9 : 1.015) : ZorvaneTheme.card
        border.width: tile.visualFocus ? 2 : 1
        border.color: tile.visualFocus ? ZorvaneTheme.brandBlue : ZorvaneTheme.cardOutline
    }
    contentItem: Item {
        implicitHeight: 44
        Rectangle {
            id: badge
            width: 44; height: 44; radius: 22
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.12)
            Label {
                anchors.centerIn: parent
                text: tile.iconName
                font.family: ZorvaneTheme.iconFontFamily
                Accessible.ignored: true
                font.pixelSize: 22
                color: tile.danger ? tile.accent : (ZorvaneTheme.dark ? Qt.lighter(tile.accent, 1.8) : tile.accent)
            }
        }
        Column {
            anchors.left: badge.right
            anchors.leftMargin: 16
            anchors.right: chevron.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Label {
                width: parent.width
                text: tile.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 16
                font.weight: Font.Bold
                color: tile.danger ? ZorvaneTheme.dangerInk : (ZorvaneTheme.dark ? ZorvaneTheme.onSurface : ZorvaneTheme.darkText)
            }
            Label {
                width: parent.width
                text: tile.subtitle
                textFormat: Text.PlainText
                visible: text !== ""
                elide: Text.ElideRight
                font.pixelSize: 13
                color: ZorvaneTheme.muted
            }
        }
        Label {
            id: chevron
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "chevron_right"
            font.family: ZorvaneTheme.iconFontFamily
            Accessible.ignored: true
            font.pixelSize: 24
            color: ZorvaneTheme.muted
        }
    }
}
