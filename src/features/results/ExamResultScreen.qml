import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// The score of a finished objective paper, its topics, and the ways on:
// the drill, the study plan and the review of every question.
Page {
    id: page
    objectName: "examResultScreen"
    property var paper
    property var answers: []
    property var attemptId
    property string sittingId
    property var questionSeconds: []
    // Given with theory hand-offs only; unused here.
    property var theoryAnswers
    readonly property alias resultState: resultState
    background: Rectangle { color: ZorvaneTheme.pageBackground }
    header: ResultsHeader { title: "Performance Stats" }

    ExamResultScreenState {
        id: resultState
        paper: page.paper
        answers: page.answers
        attemptId: page.attemptId === undefined ? null : page.attemptId
        sittingId: page.sittingId
        questionSeconds: page.questionSeconds
    }
    property bool built: false
    Component.onCompleted: { built = true; resultState.open(); resultState.drawn() }
    // Every drawing (a resize, a theme change) runs the history step, which
    // records the attempt once.
    onWidthChanged: if (built) resultState.drawn()
    Connections {
        target: ZorvaneTheme
        function onPaletteChanged() { if (page.built) resultState.drawn() }
    }

    ScrollView {
        id: scroller
        objectName: "resultScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: Math.min(scroller.availableWidth - 32, 720)
            x: (scroller.availableWidth - width) / 2
            spacing: 18

            Item { Layout.preferredHeight: 4 }

            // 1. Score header.
            ScoreRing {
                objectName: "scoreRing"
                Layout.alignment: Qt.AlignHCenter
                percent: resultState.percent
                rounded: resultState.roundedPercent
                green: resultState.ringGreen
            }
            Label {
                objectName: "correctLine"
                Layout.alignment: Qt.AlignHCenter
                text: resultState.correctLine
                textFormat: Text.PlainText
                color: ZorvaneTheme.muted
                font.weight: Font.Bold
                font.pixelSize: 15
            }
            Rectangle {
                objectName: "badge"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: badgeRow.implicitWidth + 28
                implicitHeight: 34
                radius: 17
                color: Qt.rgba(resultState.badgeColor.r, resultState.badgeColor.g, resultState.badgeColor.b, 0.1)
                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 8
                    Label {
                        text: resultState.badgeIcon
                        font.family: ZorvaneTheme.iconFontFamily
                        Accessible.ignored: true
                        font.pixelSize: 18
                        color: resultState.badgeColor
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: resultState.badgeWord
                        textFormat: Text.PlainText
                        font.weight: Font.Bold
                        font.letterSpacing: 1
                        color: resultState.badgeColor
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.name: text
                    }
                }
            }
            Label {
                visible: resultState.error !== ""
                Layout.fillWidth: true
                text: resultState.error
                textFormat: Text.PlainText
                color: ZorvaneTheme.error
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }

            // 2. Statistics row.
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Repeater {
                    model: [
                        { label: "Accuracy", value: resultState.accuracyText, icon: "track_changes", tint: ZorvaneTheme.accentDeepPurple },
                        { label: "Missed", value: resultState.missedText, icon: "close", tint: ZorvaneTheme.accentRed },
                        { label: "Readiness", value: resultState.readinessText, icon: "speed", tint: ZorvaneTheme.accentGreen }
                    ]
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "stat" + modelData.label
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        implicitHeight: 104
                        radius: 16
                        color: ZorvaneTheme.card
                        border.color: ZorvaneTheme.outline
                        Accessible.name: modelData.label + " " + modelData.value
                        Column {
                            anchors.centerIn: parent
                            spacing: 4
                            Label {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: modelData.icon
                                font.family: ZorvaneTheme.iconFontFamily
                                Accessible.ignored: true
                                font.pixelSize: 24
                                color: modelData.tint
                            }
                            Label {
                                objectName: "statValue"
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: modelData.value
                                textFormat: Text.PlainText
                                font.pixelSize: 20
                                font.weight: Font.Bold
                                color: ZorvaneTheme.onSurface
                            }
                            Label {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: modelData.label
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: ZorvaneTheme.muted
                            }
                        }
                    }
                }
            }

            // Where the time went: the pace against the paper's, and the
            // questions that held the student longest.
            Rectangle {
                objectName: "timeCard"
                visible: resultState.slowestQuestions.length > 0
                Layout.fillWidth: true
                implicitHeight: timeColumn.implicitHeight + 28
                radius: 16
                color: ZorvaneTheme.card
                border.color: ZorvaneTheme.outline
                Accessible.role: Accessible.Grouping
                Accessible.name: "Time per question. " + resultState.paceLine
                ColumnLayout {
                    id: timeColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 14
                    spacing: 8
                    Label {
                        text: "SLOWEST QUESTIONS"
                        color: ZorvaneTheme.muted
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        font.letterSpacing: 1.5
                    }
                    Label {
                        objectName: "paceLine"
                        Layout.fillWidth: true
                        text: resultState.paceLine
                        textFormat: Text.PlainText
                        color: ZorvaneTheme.onSurface
                        wrapMode: Text.Wrap
                    }
                    Repeater {
                        model: resultState.slowestQuestions
                        delegate: RowLayout {
                            required property var modelData
                            required property int index
                            objectName: "slowQuestion" + index
                            Layout.fillWidth: true
                            spacing: 10
                            Label {
                                text: "timer"
                                font.family: ZorvaneTheme.iconFontFamily
                                Accessible.ignored: true
                                font.pixelSize: 18
                                color: ZorvaneTheme.warningAccent
                            }
                            Label {
                                Layout.fillWidth: true
                                text: modelData.label
                                textFormat: Text.PlainText
                                color: ZorvaneTheme.onSurface
                                font.weight: Font.DemiBold
                            }
                            Label {
                                objectName: "slowQuestionTime"
                                text: modelData.time
                                textFormat: Text.PlainText
                                color: ZorvaneTheme.onSurface
                                font.weight: Font.Bold
                            }
                        }
                    }
                }
            }

            // 3. Topic mastery.
            Label {
                text: "TOPIC MASTERY"
                color: ZorvaneTheme.muted
                font.pixelSize: 12
                font.weight: Font.Bold
                font.letterSpacing: 1.5
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
            Repeater {
                model: resultState.topicTiles
                delegate: Rectangle {
                    required property var modelData
                    objectName: "topicTile"
                    Layout.fillWidth: true
                    implicitHeight: 52
                    radius: 12
                    color: ZorvaneTheme.card
                    border.color: ZorvaneTheme.outline
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        spacing: 12
                        Rectangle { Layout.preferredWidth: 4; Layout.preferredHeight: 24; radius: 2; color: modelData.color }
                        Label {
                            Layout.fillWidth: true
                            text: modelData.topic
                            font.weight: Font.DemiBold
                            color: ZorvaneTheme.onSurface
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                        Label {
                            objectName: "topicLine"
                            text: modelData.line
                            textFormat: Text.PlainText
                            font.weight: Font.DemiBold
                            color: modelData.color
                        }
                    }
                }
            }

            }

            // 4. The drill.
            Button {
                objectName: "drillButton"
                Layout.fillWidth: true
                implicitHeight: ZorvaneTheme.buttonHeight
                text: "PRACTICE MY WEAK TOPICS"
                Accessible.name: text
                onClicked: resultState.openDrill()
                background: Rectangle { radius: ZorvaneTheme.fieldRadius; color: parent.down ? ZorvaneTheme.inverseSurfacePressed : ZorvaneTheme.darkText }
                contentItem: Row {
                    spacing: 10
                    Item { width: (parent.width - drillIcon.width - drillText.width - 10) / 2; height: 1 }
                    Label {
                        id: drillIcon
                        text: "fitness_center"
                        font.family: ZorvaneTheme.iconFontFamily
                        Accessible.ignored: true
                        font.pixelSize: 22
                        color: ZorvaneTheme.highlight
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        id: drillText
                        text: "PRACTICE MY WEAK TOPICS"
                        color: "white"
                        font.weight: Font.Bold
                        font.letterSpacing: 1
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            // 5. The study plan call to action.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: planColumn.implicitHeight + 40
                radius: 20
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: ZorvaneTheme.brandViolet }
                    GradientStop { position: 1; color: ZorvaneTheme.brandBlue }
                }
                ColumnLayout {
                    id: planColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 20
                    spacing: 10
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "WANT TO IMPROVE?"
                        color: "white"
                        font.weight: Font.Bold
                        font.pixelSize: 17
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "We've built a custom study path based on your results."
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                    }
                    Rectangle {
                        objectName: "focusBox"
                        visible: resultState.focusText !== ""
                        Layout.fillWidth: true
                        implicitHeight: focusRow.implicitHeight + 24
                        radius: 12
                        color: Qt.rgba(1, 0.6, 0, 0.1)
                        border.color: Qt.rgba(1, 0.6, 0, 0.3)
                        RowLayout {
                            id: focusRow
                            anchors.fill: parent
                            anchors.margins: 12
                            spacing: 10
                            Label {
                                text: "lightbulb"
                                font.family: ZorvaneTheme.iconFontFamily
                                Accessible.ignored: true
                                font.pixelSize: 22
                                color: ZorvaneTheme.highlight
                            }
                            Label {
                                objectName: "focusText"
                                Layout.fillWidth: true
                                text: resultState.focusText
                                color: "white"
                                font.weight: Font.Bold
                                wrapMode: Text.Wrap
                                textFormat: Text.PlainText
                            }
                        }
                    }
                    BrandButton {
                        objectName: "studyPlanButton"
                        Layout.fillWidth: true
                        text: "GENERATE MY STUDY PLAN"
                        fill: "white"
                        ink: ZorvaneTheme.brandViolet
                        onClicked: resultState.openStudyPlan()
                    }
                }
            }

            // 6. The review.
            Button {
                objectName: "reviewButton"
                Layout.alignment: Qt.AlignHCenter
                flat: true
                text: "REVIEW EVERY QUESTION"
                font.weight: Font.Bold
                font.letterSpacing: 1.5
                Material.foreground: ZorvaneTheme.dark ? ZorvaneTheme.primary : ZorvaneTheme.brandViolet
                Accessible.name: text
                onClicked: resultState.openReview()
            }
            Item { Layout.preferredHeight: 12 }
        }
    }
}
