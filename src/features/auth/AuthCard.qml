import QtQuick
import Zorvane

// The white card of the sign-in and registration screens, with a soft shadow.
Item {
    id: card
    default property alias content: body.data
    property int padding: 28
    implicitHeight: body.implicitHeight + 2 * padding

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 10
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        anchors.bottomMargin: -8
        radius: 28
        color: ZorvaneTheme.cardShadow
    }
    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: -2
        radius: 28
        color: ZorvaneTheme.cardShadowEdge
    }
    Rectangle {
        anchors.fill: parent
        radius: 28
        color: "white"
    }
    Column {
        id: body
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: 18
    }
}
