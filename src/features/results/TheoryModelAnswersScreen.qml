import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// The service's model answers, worked steps and common mistakes beside the
// student's own answers.
Page {
    id: page
    objectName: "theoryModelAnswersScreen"
    property var paper
    property var theoryAnswers: []
    readonly property alias modelState: modelState
    background: Rectangle { color: ZorvaneTheme.pageBackground }
    header: ResultsHeader { title: "Model Answers" }

    TheoryModelAnswersScreenState {
        id: modelState
        paper: page.paper
        theoryAnswers: page.theoryAnswers
    }
    Component.onCompleted: modelState.start()

    BusyIndicator {
        anchors.centerIn: parent
        visible: modelState.loading
        running: visible
        Accessible.name: "Loading"
    }
    Label {
        objectName: "modelAnswersError"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: !modelState.loading && modelState.error !== ""
        text: modelState.error
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: ZorvaneTheme.onSurface
        textFormat: Text.PlainText
    }

    ListView {
        id: list
        anchors.fill: parent
        visible: !modelState.loading && modelState.error === ""
        topMargin: 16
        bottomMargin: 16
        spacing: 12
        clip: true
        model: modelState.cards
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            id: cardItem
            required property var modelData
            objectName: "modelAnswerCard"
            width: Math.min(list.width - 32, 900)
            x: (list.width - width) / 2
            height: cardColumn.implicitHeight + 32
            radius: 16
            color: ZorvaneTheme.card
            border.color: ZorvaneTheme.outline
            Column {
                id: cardColumn
                x: 16; y: 16
                width: parent.width - 32
                spacing: 6
                Label { text: cardItem.modelData.title; font.weight: Font.Bold; font.pixelSize: 16; color: ZorvaneTheme.onSurface; textFormat: Text.PlainText }
                Label { visible: cardItem.modelData.yourAnswer !== ""; text: "Your answer:"; font.weight: Font.DemiBold; color: ZorvaneTheme.onSurface }
                Label {
                    visible: cardItem.modelData.yourAnswer !== ""
                    width: parent.width
                    text: cardItem.modelData.yourAnswer
                    wrapMode: Text.Wrap
                    color: ZorvaneTheme.onSurface
                    textFormat: Text.PlainText
                }
                Label { text: "Model answer:"; font.weight: Font.DemiBold; color: ZorvaneTheme.onSurface }
                LatexView { objectName: "modelAnswerText"; width: parent.width; text: cardItem.modelData.modelAnswer }
                Item { width: 1; height: 6; visible: cardItem.modelData.steps.length > 0 }
                Label { visible: cardItem.modelData.steps.length > 0; text: "Steps:"; font.weight: Font.DemiBold; color: ZorvaneTheme.onSurface }
                Repeater {
                    model: cardItem.modelData.steps
                    delegate: LatexView { required property string modelData; width: cardColumn.width; text: modelData; height: implicitHeight + 4 }
                }
                Item { width: 1; height: 6; visible: cardItem.modelData.mistakes.length > 0 }
                Label { visible: cardItem.modelData.mistakes.length > 0; text: "Common mistakes:"; font.weight: Font.DemiBold; color: ZorvaneTheme.onSurface }
                Repeater {
                    model: cardItem.modelData.mistakes
                    delegate: LatexView { required property string modelData; width: cardColumn.width; text: modelData; height: implicitHeight + 4 }
                }
            }
        }
    }
}
