import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// The wrong and unanswered questions again, untimed and unscored.
Page {
    id: page
    objectName: "weakTopicDrillScreen"
    property var paper
    property var answers: []
    readonly property alias drillState: drillState
    background: Rectangle { color: ZorvaneTheme.pageBackground }
    header: ResultsHeader { title: drillState.title }
    focus: true

    WeakTopicDrillScreenState {
        id: drillState
        paper: page.paper
        answers: page.answers
    }

    Keys.onPressed: (event) => { if (drillState.handleKey(event.key)) event.accepted = true }

    Label {
        objectName: "noWeakAreas"
        anchors.centerIn: parent
        visible: drillState.weakCount === 0
        text: "🎉 No weak areas detected!\nYou nailed this exam."
        font.pixelSize: 18
        horizontalAlignment: Text.AlignHCenter
        color: ZorvaneTheme.onSurface
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        visible: drillState.weakCount > 0
        spacing: 16
        QuestionCard {
            Layout.fillWidth: true
            Layout.fillHeight: true
            question: drillState.currentQuestion
            selected: drillState.selected
            paperId: page.paper ? page.paper.id : 0
            readOnly: false
            onSelect: (key) => drillState.choose(key)
        }
        BrandButton {
            objectName: "drillNextButton"
            Layout.fillWidth: true
            Layout.maximumWidth: 1000
            Layout.alignment: Qt.AlignHCenter
            text: drillState.buttonText
            onClicked: drillState.advance()
        }
    }
}
