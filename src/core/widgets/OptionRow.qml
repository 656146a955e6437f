import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Templates as T
import Zorvane

// One answer option: a radio row "K. text" with the option's images below.
// Tab or the arrow keys move between rows; Space or Enter chooses. A radio
// button underneath, so a screen reader hears one (a role set on a plain
// button gives way to "button" once accessibility starts) and its checked state.
T.RadioButton {
    id: row
    property string key: ""
    property string optionText: ""
    property var images: []
    property bool chosen: false
    property bool readOnly: false
    signal chosenByUser(string key)

    objectName: "option_" + key
    // The exam decides what is chosen: a press reports, and the state follows.
    checkable: false
    autoExclusive: false
    checked: chosen
    hoverEnabled: !readOnly
    focusPolicy: Qt.StrongFocus
    padding: 14
    leftPadding: 12
    rightPadding: 16
    implicitHeight: body.implicitHeight + topPadding + bottomPadding
    implicitWidth: 320
    Accessible.name: key + ". " + optionText

    readonly property color accent: ZorvaneTheme.dark ? ZorvaneTheme.primary : ZorvaneTheme.brandViolet
    readonly property color ink: ZorvaneTheme.onSurface

    onClicked: if (!readOnly) chosenByUser(key)
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 12
        color: row.chosen ? Qt.rgba(row.accent.r, row.accent.g, row.accent.b, ZorvaneTheme.dark ? 0.22 : 0.10)
             : row.down && !row.readOnly ? Qt.rgba(row.ink.r, row.ink.g, row.ink.b, 0.08)
             : row.hovered ? Qt.rgba(row.ink.r, row.ink.g, row.ink.b, 0.04) : "transparent"
        border.width: row.chosen || row.visualFocus ? 2 : 1
        border.color: row.chosen ? row.accent
                    : row.visualFocus ? ZorvaneTheme.focusBorder : ZorvaneTheme.outline
        Behavior on color { ColorAnimation { duration: 120 } }
    }

    contentItem: Item {
        implicitHeight: body.implicitHeight
        Column {
            id: body
            width: parent.width
            spacing: 8

            Item {
                width: parent.width
                height: Math.max(radio.height, label.height)

                // The radio mark: a ring, filled in the accent when chosen.
                Rectangle {
                    id: radio
                    width: 22; height: 22; radius: 11
                    y: Math.max(0, Math.min(label.firstLineCentre, parent.height) - height / 2)
                    color: "transparent"
                    border.width: 2
                    border.color: row.chosen ? row.accent : ZorvaneTheme.muted
                    Rectangle {
                        anchors.centerIn: parent
                        width: 12; height: 12; radius: 6
                        color: row.accent
                        visible: row.chosen
                    }
                }

                Item {
                    id: label
                    x: radio.width + 14
                    width: parent.width - x
                    height: Math.max(keyLabel.height, optionLabel.height)
                    // Centres the ring on the first line of a label that wraps.
                    readonly property real firstLineCentre: keyLabel.height / 2

                    Label {
                        id: keyLabel
                        text: row.key + ". "
                        textFormat: Text.PlainText
                        font.pixelSize: Math.round(16 * ThemeController.textScale / 100)
                        font.weight: Font.Bold
                        color: row.chosen ? row.accent : row.ink
                    }
                    MixedTextView {
                        id: optionLabel
                        objectName: "optionText_" + row.key
                        visible: row.optionText !== ""
                        x: keyLabel.width + 2
                        width: parent.width - x
                        height: visible ? implicitHeight : 0
                        text: row.optionText
                        pixelSize: Math.round(16 * ThemeController.textScale / 100)
                        color: row.ink
                        fontFamily: ZorvaneTheme.fontFamily
                    }
                }
            }

            Column {
                x: radio.width + 14 + keyLabel.width
                width: parent.width - x
                spacing: 4
                visible: row.images.length > 0
                Repeater {
                    model: row.images
                    WindowsImageTile {
                        required property string modelData
                        width: parent.width
                        url: modelData
                        maxHeight: 100
                    }
                }
            }
        }
    }
}
