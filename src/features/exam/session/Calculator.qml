import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Zorvane

// The basic calculator a CBT centre allows, floating over the exam. It is not
// modal, so the question and its options stay usable beside it, and it moves by
// its title bar out of the way. Keys typed while it has focus go to it.
Popup {
    id: panel
    objectName: "calculatorPanel"
    readonly property alias calculatorState: calculatorState
    // A key the calculator has no use for, for the screen under it (the exam's
    // option letters, moves and flag keep working while the panel has focus).
    signal unhandledKey(var event)

    parent: Overlay.overlay
    modal: false
    focus: true
    closePolicy: Popup.NoAutoClose
    width: 320
    padding: 16
    topPadding: 4
    x: parent ? parent.width - width - 24 : 0
    y: 88

    CalculatorState { id: calculatorState }

    // Kept whole inside the window, so the title bar can always be reached.
    function moveTo(px, py) {
        const area = panel.parent
        if (!area)
            return
        panel.x = Math.max(0, Math.min(px, area.width - panel.width))
        panel.y = Math.max(0, Math.min(py, area.height - panel.height))
    }

    background: Rectangle {
        color: ZorvaneTheme.card
        radius: 16
        border.width: 1
        border.color: ZorvaneTheme.outline
    }

    ColumnLayout {
        id: keyArea
        anchors.fill: parent
        spacing: 10
        focus: true
        Keys.onPressed: (event) => {
            if (calculatorState.handleKey(event.key, event.text))
                event.accepted = true
            else
                panel.unhandledKey(event)
        }

        Item {
            objectName: "calculatorTitleBar"
            Layout.fillWidth: true
            implicitHeight: 44

            MouseArea {
                anchors.fill: parent
                cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                property point pressedAt
                property point startedAt
                onPressed: (mouse) => {
                    pressedAt = mapToItem(null, mouse.x, mouse.y)
                    startedAt = Qt.point(panel.x, panel.y)
                    keyArea.forceActiveFocus()
                }
                onPositionChanged: (mouse) => {
                    const at = mapToItem(null, mouse.x, mouse.y)
                    panel.moveTo(startedAt.x + at.x - pressedAt.x, startedAt.y + at.y - pressedAt.y)
                }
            }
            RowLayout {
                anchors.fill: parent
                spacing: 6
                Label {
                    text: "drag_indicator"
                    font.family: ZorvaneTheme.iconFontFamily
                    Accessible.ignored: true
                    font.pixelSize: 20
                    color: ZorvaneTheme.muted
                }
                Label {
                    text: "Calculator"
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: ZorvaneTheme.onSurface
                    Layout.fillWidth: true
                }
                IconButton {
                    objectName: "calculatorClose"
                    glyph: "close"
                    glyphSize: 20
                    focusPolicy: Qt.NoFocus
                    Accessible.name: "Close calculator"
                    onClicked: panel.close()
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 72
            radius: 12
            color: ZorvaneTheme.surfaceVariant

            Label {
                objectName: "calcMemoryMark"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.margins: 8
                visible: calculatorState.memoryHeld
                text: "M"
                font.pixelSize: 12
                font.weight: Font.Bold
                color: ZorvaneTheme.primary
                Accessible.role: Accessible.StaticText
                Accessible.name: "Memory in use"
            }
            Label {
                objectName: "calcDisplay"
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 14
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                text: calculatorState.display
                textFormat: Text.PlainText
                font.pixelSize: 30
                font.weight: Font.DemiBold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 16
                color: text === "Error" ? ZorvaneTheme.danger : ZorvaneTheme.onSurface
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 5
            rowSpacing: 8
            columnSpacing: 8

            Repeater {
                // kind: how the key is coloured; glyph: label drawn from the icon font.
                model: [
                    { key: "MC", label: "MC", name: "memoryClear", spoken: "Memory clear", kind: "memory" },
                    { key: "MR", label: "MR", name: "memoryRecall", spoken: "Memory recall", kind: "memory" },
                    { key: "M+", label: "M+", name: "memoryAdd", spoken: "Memory add", kind: "memory" },
                    { key: "M-", label: "M−", name: "memorySubtract", spoken: "Memory subtract", kind: "memory" },
                    { key: "back", label: "backspace", name: "backspace", spoken: "Backspace", kind: "function", glyph: true },
                    { key: "7", label: "7", name: "7", spoken: "7", kind: "digit" },
                    { key: "8", label: "8", name: "8", spoken: "8", kind: "digit" },
                    { key: "9", label: "9", name: "9", spoken: "9", kind: "digit" },
                    { key: "/", label: "÷", name: "divide", spoken: "Divide", kind: "operator" },
                    { key: "C", label: "C", name: "clear", spoken: "Clear all", kind: "clear" },
                    { key: "4", label: "4", name: "4", spoken: "4", kind: "digit" },
                    { key: "5", label: "5", name: "5", spoken: "5", kind: "digit" },
                    { key: "6", label: "6", name: "6", spoken: "6", kind: "digit" },
                    { key: "*", label: "×", name: "times", spoken: "Multiply", kind: "operator" },
                    { key: "CE", label: "CE", name: "clearEntry", spoken: "Clear entry", kind: "clear" },
                    { key: "1", label: "1", name: "1", spoken: "1", kind: "digit" },
                    { key: "2", label: "2", name: "2", spoken: "2", kind: "digit" },
                    { key: "3", label: "3", name: "3", spoken: "3", kind: "digit" },
                    { key: "-", label: "−", name: "minus", spoken: "Minus", kind: "operator" },
                    { key: "sqrt", label: "√", name: "sqrt", spoken: "Square root", kind: "function" },
                    { key: "neg", label: "±", name: "sign", spoken: "Change sign", kind: "function" },
                    { key: "0", label: "0", name: "0", spoken: "0", kind: "digit" },
                    { key: ".", label: ".", name: "point", spoken: "Point", kind: "digit" },
                    { key: "+", label: "+", name: "plus", spoken: "Plus", kind: "operator" },
                    { key: "%", label: "%", name: "percent", spoken: "Percent", kind: "function" },
                    { key: "=", label: "=", name: "equals", spoken: "Equals", kind: "equals", span: 5 }
                ]
                delegate: Button {
                    id: calcKey
                    required property var modelData
                    readonly property string kind: modelData.kind
                    objectName: "calcKey_" + modelData.name
                    text: modelData.label
                    Accessible.name: modelData.spoken
                    // The keys leave focus with the panel, where typing goes.
                    focusPolicy: Qt.NoFocus
                    Layout.fillWidth: true
                    Layout.columnSpan: modelData.span ? modelData.span : 1
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 46
                    topInset: 0
                    bottomInset: 0
                    font.family: modelData.glyph ? ZorvaneTheme.iconFontFamily : ZorvaneTheme.fontFamily
                    font.pixelSize: modelData.glyph ? 20 : (kind === "memory" ? 14 : 18)
                    font.weight: kind === "digit" ? Font.Medium : Font.Bold
                    font.capitalization: Font.MixedCase
                    readonly property color fill: kind === "equals" ? ZorvaneTheme.primary
                        : kind === "clear" ? ZorvaneTheme.dangerSurface
                        : kind === "operator" ? Qt.rgba(ZorvaneTheme.primary.r, ZorvaneTheme.primary.g, ZorvaneTheme.primary.b, 0.14)
                        : kind === "digit" ? ZorvaneTheme.surfaceVariant
                        : ZorvaneTheme.surfaceContainer
                    // A flat key of its own: the style's button draws its fill
                    // through an elevation layer, which a renderer without
                    // shader effects leaves out, and the "=" would vanish.
                    background: Rectangle {
                        implicitHeight: 46
                        radius: 2
                        color: calcKey.fill
                        Ripple {
                            clipRadius: 2
                            width: parent.width
                            height: parent.height
                            pressed: calcKey.pressed
                            anchor: calcKey
                            active: calcKey.down || calcKey.hovered
                            color: calcKey.Material.rippleColor
                        }
                    }
                    Material.foreground: kind === "equals" ? ZorvaneTheme.onPrimary
                        : kind === "clear" ? ZorvaneTheme.onDangerSurface
                        : kind === "operator" ? ZorvaneTheme.primary
                        : kind === "memory" ? ZorvaneTheme.secondary
                        : ZorvaneTheme.onSurface
                    onClicked: {
                        calculatorState.press(calcKey.modelData.key)
                        keyArea.forceActiveFocus()
                    }
                }
            }
        }
    }
}
