import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// A finished theory paper: the service's grading of its parts and the
// student's own answers.
Page {
    id: page
    objectName: "theoryResultScreen"
    property var paper
    property var theoryAnswers: []
    property var answers
    property var attemptId
    readonly property alias theoryState: theoryState
    background: Rectangle { color: ZorvaneTheme.pageBackground }
    header: ResultsHeader { title: "Theory Practice Result" }

    TheoryResultScreenState {
        id: theoryState
        paper: page.paper
        theoryAnswers: page.theoryAnswers
    }
    Component.onCompleted: theoryState.start()

    BusyIndicator {
        anchors.centerIn: parent
        visible: theoryState.loading
        running: visible
        Accessible.name: "Loading"
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        visible: !theoryState.loading
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: Math.min(scroller.availableWidth - 32, 760)
            x: (scroller.availableWidth - width) / 2
            spacing: 14
            Item { Layout.preferredHeight: 4 }

            Rectangle {
                objectName: "gradedCard"
                visible: theoryState.graded
                Layout.fillWidth: true
                implicitHeight: gradedColumn.implicitHeight + 40
                radius: 18
                color: ZorvaneTheme.card
                border.color: ZorvaneTheme.outline
                ColumnLayout {
                    id: gradedColumn
                    anchors.centerIn: parent
                    spacing: 6
                    Label { Layout.alignment: Qt.AlignHCenter; text: "AI Graded Result"; font.weight: Font.Bold; font.pixelSize: 16; color: ZorvaneTheme.onSurface }
                    Label {
                        objectName: "scoreLine"
                        Layout.alignment: Qt.AlignHCenter
                        text: theoryState.scoreLine
                        textFormat: Text.PlainText
                        font.pixelSize: 32
                        font.weight: Font.Bold
                        color: ZorvaneTheme.primary
                    }
                    Label { textFormat: Text.PlainText; objectName: "percentLine"; Layout.alignment: Qt.AlignHCenter; text: theoryState.percentLine; font.pixelSize: 18; color: ZorvaneTheme.onSurface }
                    Label { textFormat: Text.PlainText; objectName: "partsLine"; Layout.alignment: Qt.AlignHCenter; text: theoryState.partsLine; color: ZorvaneTheme.muted }
                }
            }
            Rectangle {
                objectName: "notGradedCard"
                visible: !theoryState.graded
                Layout.fillWidth: true
                implicitHeight: 64
                radius: 16
                color: ZorvaneTheme.warningSurface
                border.color: ZorvaneTheme.warningOutline
                Label {
                    anchors.centerIn: parent
                    text: "No AI Grading Yet"
                    font.weight: Font.Bold
                    font.pixelSize: 16
                    color: ZorvaneTheme.warningAccent
                }
            }

            Rectangle {
                visible: theoryState.answerCards.length === 0
                Layout.fillWidth: true
                implicitHeight: 56
                radius: 14
                color: ZorvaneTheme.card
                border.color: ZorvaneTheme.outline
                Label { anchors.centerIn: parent; text: "No written answers were captured."; color: ZorvaneTheme.muted }
            }
            Label {
                visible: theoryState.answerCards.length > 0
                text: "Your Answers"
                font.pixelSize: 18
                font.weight: Font.Bold
                color: ZorvaneTheme.onSurface
            }
            Repeater {
                model: theoryState.answerCards
                delegate: Rectangle {
                    required property var modelData
                    Layout.fillWidth: true
                    implicitHeight: answerColumn.implicitHeight + 28
                    radius: 14
                    color: ZorvaneTheme.card
                    border.color: ZorvaneTheme.outline
                    ColumnLayout {
                        id: answerColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 14
                        spacing: 6
                        Label { text: "Question " + modelData.key; font.weight: Font.Bold; color: ZorvaneTheme.onSurface; textFormat: Text.PlainText }
                        Label { Layout.fillWidth: true; text: modelData.text; wrapMode: Text.Wrap; color: ZorvaneTheme.onSurface; textFormat: Text.PlainText }
                    }
                }
            }

            BrandButton {
                objectName: "compareButton"
                Layout.fillWidth: true
                text: "📖  Compare with Model Answers"
                Accessible.name: "Compare with Model Answers"
                fill: ZorvaneTheme.brandViolet
                onClicked: theoryState.openModelAnswers()
            }
            Item { Layout.preferredHeight: 12 }
        }
    }
}
