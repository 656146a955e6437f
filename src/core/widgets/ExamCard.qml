import QtQuick
import QtQuick.Controls
import Zorvane

// A small exam-body tile: icon on a tinted circle, title and subtitle.
Item {
    id: card
    property string title: ""
    property string subtitle: ""
    property string icon: "school"
    property color color: ZorvaneTheme.primary
    readonly property color tint: Qt.rgba(card.color.r, card.color.g, card.color.b, 0.10)
    signal tapped()

    implicitWidth: 120
    implicitHeight: 124
    width: Math.min(implicitWidth, 120)

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: ZorvaneTheme.card
        border.color: mouse.containsMouse ? card.color : ZorvaneTheme.outline
        border.width: 1
    }

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: card.tapped()
    // Tab reaches it and Space or Enter presses it, as a button.
    activeFocusOnTab: true
    Keys.onSpacePressed: card.tapped()
    Keys.onReturnPressed: card.tapped()
    Keys.onEnterPressed: card.tapped()

    Column {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6
        Rectangle {
            width: 40; height: 40; radius: 20
            color: card.tint
            Label {
                anchors.centerIn: parent
                text: card.icon
                font.family: ZorvaneTheme.iconFontFamily
                Accessible.ignored: true
                font.pixelSize: 22
                color: ZorvaneTheme.readableOn(card.color, Qt.tint(ZorvaneTheme.card, card.tint), 3)
            }
        }
        Label {
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.Bold
            elide: Text.ElideRight
            maximumLineCount: 1
            color: ZorvaneTheme.onSurface
        }
        Label {
            width: parent.width
            text: card.subtitle
            textFormat: Text.PlainText
            font.pixelSize: 10
            elide: Text.ElideRight
            color: ZorvaneTheme.muted
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.tapped()
    }
}
