import QtQuick
import QtQuick.Controls
import Zorvane

Page {
    id: page
    objectName: "loginScreen"
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    GradientBand {
        id: band
        width: parent.width
        height: 240
        bottomRadius: 32
        Column {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 28
            spacing: 6
            Label { text: "Welcome back 👋"; color: "white"; font.pixelSize: 30; font.weight: Font.Bold }
            Label { text: "Login to continue your exam grind."; color: "#E6FFFFFF"; font.pixelSize: 16 }
        }
    }

    PlaceholderPage {
        anchors.top: band.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        heading: "Sign-in"
        detail: "The sign-in form is on its way."
    }
}
