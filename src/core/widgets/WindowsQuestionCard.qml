import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// One question: number, images, passage, text, the option rows and the action
// bar, on a scrolling panel at most 1,000 wide. Every rule lives in
// QuestionCardState; this file lays its values out.
Item {
    id: card
    // A question record (JavaScript object or map).
    property var question: ({})
    // The chosen option key, "" when none.
    property string selected: ""
    property int paperId: 0
    property bool readOnly: false
    // A theory question is answered in fields below the card: its option rows
    // would be empty letters that do nothing.
    property bool showOptions: true
    // The paper's asset records when the caller holds them; otherwise the
    // card asks the asset store for paperId's.
    property var assets: undefined
    readonly property alias identity: cardState.identity
    readonly property alias refreshCount: cardState.refreshCount
    // The option letters drawn, in order; the exam takes keys only for these.
    readonly property var optionKeys: cardState.options.map(o => o.key)
    // The student chose an option (never in read-only mode).
    signal select(string key)

    objectName: "questionCard"
    implicitWidth: 1000
    implicitHeight: 600
    // The height that shows the whole card without scrolling, for pages that
    // scroll themselves.
    readonly property real wholeHeight: panelLoader.item ? panelLoader.item.contentHeight : implicitHeight

    QuestionCardState {
        id: cardState
        question: card.question
        paperId: card.paperId
        assets: card.assets
        onIdentityChanged: panelLoader.rebuild()
    }


    Loader {
        id: panelLoader
        anchors.fill: parent
        sourceComponent: panelComponent
        // A new identity builds the panel anew, so its image tiles fetch again.
        function rebuild() {
            active = false
            active = true
        }
    }

    Component {
        id: panelComponent

        Flickable {
            id: flick
            objectName: cardState.identity
            clip: true
            contentWidth: width
            contentHeight: panel.height + 32
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            Rectangle {
                id: panel
                width: Math.min(1000, flick.width - 32)
                height: column.implicitHeight + 2 * column.y
                x: (flick.width - width) / 2
                y: 16
                radius: 16
                color: ZorvaneTheme.card
                border.width: 1
                border.color: ZorvaneTheme.outline

                Column {
                    id: column
                    x: panel.width < 520 ? 16 : 28
                    y: panel.width < 520 ? 16 : 24
                    width: panel.width - 2 * x
                    spacing: 18

                    // Text, not Label: a label's own role would replace the heading's.
                    Text {
                        objectName: "questionNumber"
                        text: "Question " + cardState.numberText
                        textFormat: Text.PlainText
                        font.pixelSize: Math.round(20 * ThemeController.textScale / 100)
                        font.weight: Font.Bold
                        color: ZorvaneTheme.onSurface
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }

                    Column {
                        width: parent.width
                        visible: cardState.questionImages.length > 0
                        spacing: 8
                        Repeater {
                            model: cardState.questionImages
                            WindowsImageTile {
                                required property string modelData
                                width: parent.width
                                url: modelData
                                maxHeight: 200
                            }
                        }
                    }

                    Rectangle {
                        objectName: "passageBox"
                        visible: cardState.passage !== ""
                        width: parent.width
                        height: visible ? passageText.height + 32 : 0
                        radius: 12
                        color: ZorvaneTheme.surfaceContainer
                        border.width: 1
                        border.color: ZorvaneTheme.outline
                        MixedTextView {
                            id: passageText
                            objectName: "passageText"
                            x: 16; y: 16
                            width: parent.width - 32
                            height: implicitHeight
                            text: cardState.passage
                            pixelSize: Math.round(16 * ThemeController.textScale / 100)
                            color: ZorvaneTheme.onSurface
                            fontFamily: ZorvaneTheme.fontFamily
                        }
                    }

                    MixedTextView {
                        objectName: "questionText"
                        width: parent.width
                        height: implicitHeight
                        text: cardState.questionText
                        pixelSize: Math.round(17 * ThemeController.textScale / 100)
                        fontWeight: Font.Medium
                        color: ZorvaneTheme.onSurface
                        fontFamily: ZorvaneTheme.fontFamily
                        Accessible.role: Accessible.StaticText
                        Accessible.name: cardState.questionText
                    }

                    Column {
                        id: optionColumn
                        visible: card.showOptions
                        width: parent.width
                        spacing: 10
                        Accessible.role: Accessible.List
                        Accessible.name: "Options"
                        Repeater {
                            id: optionRepeater
                            model: cardState.options
                            OptionRow {
                                required property var modelData
                                required property int index
                                width: optionColumn.width
                                key: modelData.key
                                optionText: modelData.text
                                images: modelData.images
                                chosen: card.selected === modelData.key
                                readOnly: card.readOnly
                                onChosenByUser: (key) => card.select(key)
                                Keys.onUpPressed: optionRepeater.focusRow(index - 1)
                                Keys.onDownPressed: optionRepeater.focusRow(index + 1)
                            }
                            function focusRow(i) {
                                const row = itemAt(Math.max(0, Math.min(count - 1, i)))
                                if (row)
                                    row.forceActiveFocus(Qt.TabFocusReason)
                            }
                        }
                    }

                    Rectangle {
                        width: parent.width
                        height: 1
                        color: ZorvaneTheme.outline
                    }

                    Item {
                        width: parent.width
                        height: reloadButton.implicitHeight
                        CardActionButton {
                            id: reloadButton
                            objectName: "reloadButton"
                            text: "Reload"
                            iconName: "refresh"
                            onClicked: cardState.reload()
                        }
                        CardActionButton {
                            objectName: "reportButton"
                            anchors.right: parent.right
                            text: "Report error"
                            iconName: "flag"
                            ink: ZorvaneTheme.dangerInk
                            onClicked: {
                                const window = ApplicationWindow.window
                                cardState.reportError(window && window.communityGroupUrl !== undefined
                                                      ? window.communityGroupUrl : "")
                            }
                        }
                    }
                }
            }
        }
    }
}
