import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvane

// Shows the hand-off of a finished exam until the full result screen exists.
Page {
    id: page
    objectName: "examResultPending"
    property var paper
    property var answers: []
    property var attemptId
    property var theoryAnswers: []
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    ResultPlaceholderState {
        id: resultState
        paper: page.paper
        answers: page.answers
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 560)
        spacing: 14
        Label {
            text: "Exam submitted"
            font.pixelSize: 26
            font.weight: Font.Bold
            color: ZorvaneTheme.onSurface
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "scoreLine"
            text: resultState.scoreLine
            font.pixelSize: 20
            color: ZorvaneTheme.primary
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: resultState.answersLine
            wrapMode: Text.Wrap
            color: ZorvaneTheme.muted
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
        }
        Button {
            text: "DONE"
            highlighted: true
            Layout.alignment: Qt.AlignHCenter
            Accessible.name: text
            onClicked: Navigator.pop()
        }
    }
}
