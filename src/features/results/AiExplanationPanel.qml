import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// The explanation of one question, in a bottom sheet over the review.
Popup {
    id: sheet
    objectName: "aiExplanationSheet"
    property int paperId: 0
    property var question: ({})
    property string selected: ""
    readonly property alias panelState: panelState

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width, 900) : 600
    height: parent ? parent.height * 0.88 : 600
    x: parent ? (parent.width - width) / 2 : 0
    property real lift: 0
    y: parent ? parent.height - height + lift : 0
    leftPadding: 20; rightPadding: 20; bottomPadding: 20; topPadding: 18
    Overlay.modal: Rectangle { color: ZorvaneTheme.scrim }
    enter: Transition { NumberAnimation { property: "lift"; from: sheet.height; to: 0; duration: 220; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "lift"; from: 0; to: sheet.height; duration: 180; easing.type: Easing.InCubic } }

    background: Rectangle {
        color: ZorvaneTheme.card
        radius: 24
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 24; color: parent.color }
    }

    AiExplanationPanelState {
        id: panelState
        paperId: sheet.paperId
    }

    function openFor(number, text, record, chosen) {
        panelState.questionNumber = number
        panelState.questionText = text
        sheet.question = record
        sheet.selected = chosen
        open()
        panelState.open()
    }
    onClosed: panelState.close()

    contentItem: ColumnLayout {
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: -8
            width: 40; height: 5; radius: 3
            color: ZorvaneTheme.outline
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: 48
            Rectangle {
                id: tutorTile
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: 44; height: 44; radius: 12
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: ZorvaneTheme.brandViolet }
                    GradientStop { position: 1; color: ZorvaneTheme.brandBlue }
                }
                Label {
                    anchors.centerIn: parent
                    text: "auto_awesome"
                    font.family: ZorvaneTheme.iconFontFamily
                    Accessible.ignored: true
                    font.pixelSize: 24
                    color: "white"
                }
            }
            Column {
                anchors.left: tutorTile.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                Label { text: "AI Tutor"; font.weight: Font.Bold; font.pixelSize: 17; color: ZorvaneTheme.onSurface }
                Label { text: "Smart Breakdown"; font.pixelSize: 12; color: ZorvaneTheme.muted }
            }
            IconButton {
                objectName: "shareButton"
                anchors.right: closeButton.left
                anchors.verticalCenter: parent.verticalCenter
                visible: panelState.hasExplanation
                glyph: "share"
                tint: ZorvaneTheme.dark ? ZorvaneTheme.primary : ZorvaneTheme.brandViolet
                Accessible.name: "Share explanation"
                onClicked: panelState.share()
            }
            IconButton {
                id: closeButton
                objectName: "closeSheetButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                glyph: "close"
                tint: ZorvaneTheme.muted
                Accessible.name: "Close"
                onClicked: sheet.close()
            }
        }

        ScrollView {
            id: bodyScroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: bodyScroll.availableWidth
                spacing: 14

                // The question for context, dimmed and deaf to the pointer.
                // As tall as the whole question: the preview takes no pointer, so
                // only the sheet's own scrolling can reach what a fixed height would hide.
                Rectangle {
                    objectName: "questionPreview"
                    Layout.fillWidth: true
                    implicitHeight: panelState.assetsLoading ? 120 : previewCard.wholeHeight + 8
                    radius: 14
                    color: ZorvaneTheme.card
                    border.color: Qt.rgba(0x6A / 255, 0x11 / 255, 0xCB / 255, 0.15)
                    ProgressBar {
                        anchors.centerIn: parent
                        width: parent.width - 40
                        visible: panelState.assetsLoading
                        indeterminate: true
                        Material.accent: ZorvaneTheme.primary
                    }
                    Item {
                        anchors.fill: parent
                        anchors.margins: 4
                        opacity: 0.7
                        enabled: false
                        visible: !panelState.assetsLoading
                        QuestionCard {
                            id: previewCard
                            anchors.fill: parent
                            question: sheet.question
                            selected: sheet.selected
                            paperId: sheet.paperId
                            readOnly: true
                        }
                    }
                }

                // Loading.
                ColumnLayout {
                    visible: panelState.loading
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 10
                    BusyIndicator {
                        Layout.alignment: Qt.AlignHCenter
                        running: parent.visible
                        Material.accent: ZorvaneTheme.brandViolet
                        Accessible.name: "Loading"
                    }
                    Label {
                        objectName: "analyzingText"
                        text: "Analyzing content..."
                        font.italic: true
                        color: ZorvaneTheme.muted
                        Layout.alignment: Qt.AlignHCenter
                    }
                }

                // A failure.
                Rectangle {
                    objectName: "explanationError"
                    visible: !panelState.loading && panelState.hasError
                    Layout.fillWidth: true
                    implicitHeight: errorColumn.implicitHeight + 28
                    radius: 14
                    color: Qt.rgba(0.96, 0.26, 0.21, 0.08)
                    ColumnLayout {
                        id: errorColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 14
                        Label {
                            objectName: "errorText"
                            Layout.fillWidth: true
                            text: panelState.error
                            color: ZorvaneTheme.danger
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            textFormat: Text.PlainText
                        }
                        Button {
                            objectName: "tryAgainButton"
                            Layout.alignment: Qt.AlignHCenter
                            flat: true
                            text: "⟳  Try Again"
                            Accessible.name: "Try Again"
                            onClicked: panelState.load()
                        }
                    }
                }

                // The explanation, line by line.
                Rectangle {
                    objectName: "explanationCard"
                    visible: !panelState.loading && !panelState.hasError
                    Layout.fillWidth: true
                    implicitHeight: linesColumn.implicitHeight + 32
                    radius: 14
                    color: ZorvaneTheme.card
                    border.color: ZorvaneTheme.outline
                    Column {
                        id: linesColumn
                        x: 16; y: 16
                        width: parent.width - 32
                        Repeater {
                            model: panelState.lines
                            delegate: Item {
                                required property var modelData
                                width: linesColumn.width
                                height: modelData.kind === "gap" ? 18 : lineLoader.height + 6
                                Loader {
                                    id: lineLoader
                                    width: parent.width
                                    active: modelData.kind !== "gap"
                                    sourceComponent: modelData.kind === "math" ? mathLine : textLine
                                    property string lineText: modelData.text
                                }
                            }
                        }
                    }
                }
                RowLayout {
                    visible: !panelState.loading && !panelState.hasError
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 6
                    Label { text: "Helpful?"; font.pixelSize: 12; color: ZorvaneTheme.muted }
                    IconButton {
                        objectName: "thumbUp"
                        glyph: "thumb_up"
                        tint: panelState.rating === 1 ? ZorvaneTheme.success : ZorvaneTheme.neutral
                        Accessible.name: "Helpful"
                        onClicked: panelState.rate(1)
                    }
                    IconButton {
                        objectName: "thumbDown"
                        glyph: "thumb_down"
                        tint: panelState.rating === -1 ? ZorvaneTheme.danger : ZorvaneTheme.neutral
                        Accessible.name: "Not helpful"
                        onClicked: panelState.rate(-1)
                    }
                }
            }
        }
    }

    Component {
        id: mathLine
        LatexView { text: parent ? parent.lineText : "" }
    }
    Component {
        id: textLine
        Label {
            text: parent ? parent.lineText : ""
            font.pixelSize: 16
            lineHeight: 1.5
            wrapMode: Text.Wrap
            color: ZorvaneTheme.onSurface
            textFormat: Text.PlainText
        }
    }
}
