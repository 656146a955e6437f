import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// Every question of the attempt, one at a time: right or wrong, the chosen and
// the correct letter, an explanation on request, and the topic to practise.
Page {
    id: page
    objectName: "examReviewScreen"
    property var paper
    property var answers: []
    property var questionSeconds: []
    readonly property alias reviewState: reviewState
    readonly property alias explanationSheet: sheet
    background: Rectangle { color: ZorvaneTheme.pageBackground }
    header: ResultsHeader { title: reviewState.title }
    focus: true

    ExamReviewScreenState {
        id: reviewState
        paper: page.paper
        answers: page.answers
        questionSeconds: page.questionSeconds
    }
    Component.onCompleted: reviewState.start()

    function reviewKey(event) {
        if (!sheet.opened && reviewState.handleKey(event.key))
            event.accepted = true
    }
    Keys.onPressed: (event) => reviewKey(event)
    Keys.onEscapePressed: (event) => {
        if (sheet.opened) { sheet.close(); event.accepted = true }
        else event.accepted = Navigator.pop()
    }

    readonly property color statusColor: reviewState.isCorrect ? ZorvaneTheme.success : ZorvaneTheme.danger

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            // The view scrolls with the arrow keys once a button inside it has
            // focus (Explain pressed by mouse): ← and → move between questions first.
            Keys.onPressed: (event) => page.reviewKey(event)

            ColumnLayout {
                width: Math.min(scroller.availableWidth - 32, 1000)
                x: (scroller.availableWidth - width) / 2
                spacing: 14

                Item { Layout.preferredHeight: 4 }
                Rectangle {
                    objectName: "statusHeader"
                    Layout.fillWidth: true
                    implicitHeight: 48
                    radius: 12
                    color: Qt.rgba(page.statusColor.r, page.statusColor.g, page.statusColor.b, 0.08)
                    border.color: Qt.rgba(page.statusColor.r, page.statusColor.g, page.statusColor.b, 0.25)
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 14
                        spacing: 10
                        Label {
                            text: reviewState.isCorrect ? "check_circle" : "cancel"
                            font.family: ZorvaneTheme.iconFontFamily
                            Accessible.ignored: true
                            font.pixelSize: 22
                            color: page.statusColor
                        }
                        Label {
                            objectName: "statusText"
                            text: reviewState.isCorrect ? "Correct" : "Wrong"
                            textFormat: Text.PlainText
                            font.weight: Font.Bold
                            font.pixelSize: 16
                            color: page.statusColor
                            anchors.verticalCenter: parent.verticalCenter
                            Accessible.name: text
                        }
                    }
                }

                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    visible: reviewState.assetsLoading
                    running: visible
                    Accessible.name: "Loading"
                }
                QuestionCard {
                    id: card
                    visible: !reviewState.assetsLoading
                    Layout.fillWidth: true
                    Layout.preferredHeight: wholeHeight
                    question: reviewState.currentQuestion
                    selected: reviewState.chosen
                    paperId: page.paper ? page.paper.id : 0
                    readOnly: true
                }

                AnswerRow {
                    objectName: "yourAnswerRow"
                    label: "Your Answer"
                    value: reviewState.yourAnswerText
                    bordered: reviewState.yourAnswerBordered
                }
                AnswerRow {
                    objectName: "correctAnswerRow"
                    label: "Correct Answer"
                    value: reviewState.correctAnswerText
                    bordered: true
                }
                AnswerRow {
                    objectName: "timeSpentRow"
                    visible: reviewState.timeText !== ""
                    label: "Time on Question"
                    value: reviewState.timeText
                    bordered: false
                }

                BrandButton {
                    objectName: "explainButton"
                    Layout.fillWidth: true
                    text: "✦  Explain with AI"
                    Accessible.name: "Explain with AI"
                    onClicked: sheet.openFor(reviewState.serviceNumber, reviewState.questionText,
                                             reviewState.currentQuestion, reviewState.chosen)
                }

                Rectangle {
                    objectName: "focusPanel"
                    visible: !reviewState.isCorrect
                    Layout.fillWidth: true
                    implicitHeight: focusColumn.implicitHeight + 36
                    radius: 18
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: ZorvaneTheme.brandViolet }
                        GradientStop { position: 1; color: ZorvaneTheme.brandBlue }
                    }
                    ColumnLayout {
                        id: focusColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 18
                        spacing: 8
                        Label {
                            text: "RECOMMENDED FOCUS"
                            font.pixelSize: 11
                            font.letterSpacing: 1.2
                            color: Qt.rgba(1, 1, 1, 0.7)
                        }
                        Label {
                            objectName: "focusTopic"
                            Layout.fillWidth: true
                            text: reviewState.topic
                            font.pixelSize: 22
                            font.weight: Font.Black
                            color: "white"
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                        }
                        BrandButton {
                            objectName: "practiceTopicButton"
                            Layout.fillWidth: true
                            text: "PRACTICE THIS TOPIC"
                            fill: "white"
                            ink: ZorvaneTheme.brandViolet
                            onClicked: reviewState.practiceTopic()
                        }
                    }
                }
                Item { Layout.preferredHeight: 12 }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 76
            color: ZorvaneTheme.card
            Rectangle { width: parent.width; height: 1; color: ZorvaneTheme.outline }
            RowLayout {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                Button {
                    objectName: "prevButton"
                    text: "PREV"
                    visible: reviewState.canGoBack
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 52
                    Material.foreground: ZorvaneTheme.primary
                    Accessible.name: text
                    onClicked: reviewState.previous()
                    background: Rectangle { radius: 14; color: "transparent"; border.color: ZorvaneTheme.primary; border.width: 1.5 }
                }
                BrandButton {
                    objectName: "nextButton"
                    text: reviewState.isLast ? "DONE" : "NEXT"
                    fill: ZorvaneTheme.darkText
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 52
                    onClicked: reviewState.advance()
                }
            }
        }
    }

    component AnswerRow: Rectangle {
        property string label
        property string value
        property bool bordered: false
        Layout.fillWidth: true
        implicitHeight: 50
        radius: 12
        color: ZorvaneTheme.card
        border.width: bordered ? 1 : 0
        border.color: Qt.rgba(0x6A / 255, 0x11 / 255, 0xCB / 255, 0.2)
        Accessible.name: label + " " + value
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            Label { textFormat: Text.PlainText; text: label; color: ZorvaneTheme.muted; Layout.fillWidth: true }
            Label { textFormat: Text.PlainText; objectName: "answerValue"; text: value; font.weight: Font.Bold; font.pixelSize: 16; color: ZorvaneTheme.onSurface }
        }
    }

    AiExplanationPanel {
        id: sheet
        paperId: page.paper ? page.paper.id : 0
    }
}
