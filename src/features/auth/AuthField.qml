import QtQuick
import QtQuick.Controls
import Zorvane

// A label over a filled, rounded input whose border shows only on focus.
Column {
    id: field
    property alias text: input.text
    property alias placeholder: input.placeholderText
    property alias input: input
    property string label: ""
    property bool password: false
    property int hints: Qt.ImhNone
    spacing: 8

    Label {
        text: field.label
        textFormat: Text.PlainText
        color: ZorvaneTheme.darkText
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }
    TextField {
        id: input
        width: field.width
        echoMode: field.password ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        inputMethodHints: field.hints
        color: ZorvaneTheme.darkText
        placeholderTextColor: ZorvaneTheme.lightHint
        selectByMouse: true
        font.pixelSize: 15
        padding: 14
        leftPadding: 16
        rightPadding: 16
        Accessible.name: field.label
        background: Rectangle {
            implicitHeight: 52
            radius: ZorvaneTheme.fieldRadius
            color: input.activeFocus ? "white" : ZorvaneTheme.lightFieldFill
            border.width: input.activeFocus ? 1.5 : 0
            border.color: ZorvaneTheme.brandViolet
        }
    }
}
