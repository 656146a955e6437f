import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// Submissions the service refused for good, with its reason; each can be sent
// again (after the cause is mended) or discarded.
Column {
    id: root
    objectName: "unsentSubmissions"
    spacing: 10
    visible: unsent.items.length > 0

    UnsentSubmissionsState { id: unsent }

    Label {
        text: "Unsent submissions"
        font.pixelSize: 13
        font.weight: Font.Bold
        font.letterSpacing: 1
        color: ZorvaneTheme.muted
    }
    Repeater {
        model: unsent.items
        delegate: Rectangle {
            required property var modelData
            required property int index
            width: root.width
            height: entryColumn.implicitHeight + 28
            radius: 16
            color: ZorvaneTheme.card
            border.width: 1
            border.color: ZorvaneTheme.outline
            Column {
                id: entryColumn
                x: 16
                y: 14
                width: parent.width - 32
                spacing: 6
                Label {
                    width: parent.width
                    text: modelData.title
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                    color: ZorvaneTheme.onSurface
                    elide: Text.ElideRight
                }
                Label {
                    width: parent.width
                    text: modelData.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: ZorvaneTheme.muted
                }
                Row {
                    spacing: 8
                    Button {
                        objectName: "sendAgain" + index
                        text: "Send again"
                        flat: true
                        enabled: !unsent.sending
                        Accessible.name: text
                        onClicked: unsent.sendAgain(modelData.id)
                    }
                    Button {
                        objectName: "discard" + index
                        text: "Discard"
                        flat: true
                        Material.foreground: ZorvaneTheme.dangerInk
                        Accessible.name: text
                        onClicked: unsent.discard(modelData.id)
                    }
                }
            }
        }
    }
}
