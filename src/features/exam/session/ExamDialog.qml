import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Zorvane

// A modal confirmation with a quiet and a main action; a click outside closes
// it like the quiet one.
Dialog {
    id: dialog
    property string text: ""
    property string cancelText: "GO BACK"
    property string acceptText: "OK"
    property bool destructive: false
    signal acceptedAction()
    signal cancelledAction()

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(440, parent ? parent.width - 48 : 440)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onRejected: cancelledAction()
    Overlay.modal: Rectangle { color: ZorvaneTheme.scrim }

    background: Rectangle {
        color: ZorvaneTheme.card
        radius: 16
    }
    // The title sits inside the card rather than padded out to its edge, so
    // nothing of it reaches over the dim around the dialog.
    header: Item {
        implicitHeight: title.implicitHeight + 32
        Label {
            id: title
            x: 24
            y: 24
            width: parent.width - 48
            text: dialog.title
            wrapMode: Text.Wrap
            font.pixelSize: 20
            font.weight: Font.Bold
            color: ZorvaneTheme.onSurface
        }
    }
    contentItem: Label {
        text: dialog.text
        wrapMode: Text.Wrap
        color: ZorvaneTheme.onSurface
        font.pixelSize: 15
        lineHeight: 1.25
    }
    footer: DialogButtonBox {
        background: Item {}
        Button {
            objectName: dialog.objectName + "Cancel"
            text: dialog.cancelText
            flat: true
            Accessible.name: text
            onClicked: { dialog.close(); dialog.cancelledAction() }
        }
        Button {
            objectName: dialog.objectName + "Accept"
            text: dialog.acceptText
            flat: true
            Material.foreground: dialog.destructive ? ZorvaneTheme.dangerInk : ZorvaneTheme.primary
            font.weight: Font.Bold
            Accessible.name: text
            onClicked: { dialog.close(); dialog.acceptedAction() }
        }
    }
}
