import QtQuick
import QtQuick.Controls
import Zorvane

// Stands in for a screen that is not built yet, saying so plainly.
Page {
    id: page
    property string heading: "Coming soon"
    property string detail: ""
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    Column {
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 480)
        spacing: 12
        Label {
            width: parent.width
            text: page.heading
            textFormat: Text.PlainText
            font.pixelSize: 24
            font.weight: Font.Bold
            color: ZorvaneTheme.onSurface
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Label {
            width: parent.width
            text: page.detail
            textFormat: Text.PlainText
            visible: text !== ""
            color: ZorvaneTheme.muted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
