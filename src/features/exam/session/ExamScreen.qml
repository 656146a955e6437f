import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// The timed test, as at a CBT centre: one question at a time, a countdown,
// a palette, and keys for every action.
Page {
    id: page
    objectName: "examScreen"
    property var paper
    property bool mockMode: false
    property int minutes: 0
    property bool embedded: false
    // "practice", "mock" or "revision"
    property string sitting: "practice"
    // Which run of its kind: a mock run's id, a revision's topic.
    property string run: ""
    // Set by a holder whose clock bounds this one (a mock run); 0: the minutes.
    property int secondsAllowed: 0
    readonly property alias examState: examState
    signal quitRequested(string examBody)

    background: Rectangle { color: ZorvaneTheme.pageBackground }
    focus: true

    ExamScreenState {
        id: examState
        paper: page.paper
        mockMode: page.mockMode
        minutes: page.minutes
        embedded: page.embedded
        sitting: page.sitting
        run: page.run
        secondsAllowed: page.secondsAllowed
        shownOptionKeys: card.optionKeys
        onQuitRequested: (examBody) => page.quitRequested(examBody)
        onDialogChanged: {
            exitDialog.visible = dialog === ExamScreenState.ExitWarning
            incompleteDialog.visible = dialog === ExamScreenState.IncompleteExam
            theoryDialog.visible = dialog === ExamScreenState.FinishTheory
            summaryDialog.visible = dialog === ExamScreenState.ReviewSummary
        }
    }

    Component.onCompleted: examState.start()
    Component.onDestruction: examState.detach()

    function textFieldFocused() {
        const item = Window.activeFocusItem
        return item !== null && (item instanceof TextInput || item instanceof TextEdit)
    }
    function cbtKey(event) {
        if (!paletteSheet.opened && examState.handleKey(event.key, textFieldFocused()))
            event.accepted = true
    }
    Keys.onPressed: (event) => cbtKey(event)
    Keys.onEscapePressed: (event) => { paletteSheet.close(); event.accepted = true }

    header: ToolBar {
        Material.background: ZorvaneTheme.card
        Material.elevation: 0
        height: 60
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            IconButton {
                objectName: "quitButton"
                glyph: "close"
                Accessible.name: "Quit exam"
                onClicked: examState.requestExit()
            }
            Item { Layout.fillWidth: true }
            TimerBadge {
                objectName: "timerBadge"
                visible: examState.timerShown
                text: examState.timerText
                warning: examState.timerWarning
            }
            // Hidden, the clock comes back by itself for the last five minutes.
            IconButton {
                objectName: "hideTimerButton"
                visible: !examState.timerWarning
                glyph: examState.timerHidden ? "visibility" : "visibility_off"
                Accessible.name: examState.timerHidden ? "Show timer" : "Hide timer"
                onClicked: examState.timerHidden = !examState.timerHidden
            }
            Item { Layout.fillWidth: true }
            IconButton {
                objectName: "calculatorButton"
                glyph: "calculate"
                Accessible.name: examState.calculatorOpen ? "Close calculator" : "Calculator"
                onClicked: examState.calculatorOpen = !examState.calculatorOpen
            }
            IconButton {
                objectName: "paletteButton"
                glyph: "apps"
                Accessible.name: "Question palette"
                enabled: examState.hasQuestions
                onClicked: paletteSheet.open()
            }
        }
    }

    // A paper that cannot be sat says so and offers a way back.
    ColumnLayout {
        anchors.centerIn: parent
        visible: !examState.hasQuestions
        spacing: 16
        Label {
            text: "This paper has no questions to answer."
            font.pixelSize: 18
            color: ZorvaneTheme.onSurface
            Layout.alignment: Qt.AlignHCenter
        }
        BrandButton {
            objectName: "goBackButton"
            text: "Go back"
            leftPadding: 32
            rightPadding: 32
            Layout.alignment: Qt.AlignHCenter
            onClicked: Navigator.pop()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: examState.hasQuestions

        // Answers that do not reach the device's store are still kept in memory;
        // the student is told until a save succeeds again.
        Rectangle {
            objectName: "saveErrorBanner"
            visible: examState.saveError.length > 0
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? bannerText.implicitHeight + 20 : 0
            color: ZorvaneTheme.dangerSurface
            Label {
                id: bannerText
                anchors.fill: parent
                anchors.margins: 10
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: "Your answers are not being saved: " + examState.saveError
                color: ZorvaneTheme.onDangerSurface
                font.weight: Font.DemiBold
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }

        ProgressBar {
            Layout.fillWidth: true
            value: examState.progress
            Material.accent: ZorvaneTheme.primary
            Accessible.name: "Progress"
        }

        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            // The view scrolls with the arrow keys once a control inside it has
            // focus (an option chosen by mouse): ← and → move between questions first.
            Keys.onPressed: (event) => page.cbtKey(event)

            ColumnLayout {
                width: Math.min(scroller.availableWidth - 32, 1000)
                x: (scroller.availableWidth - width) / 2
                spacing: 14

                Item { Layout.preferredHeight: 6 }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        objectName: "headerLine"
                        text: examState.headerLine
                        textFormat: Text.PlainText
                        color: ZorvaneTheme.muted
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        font.letterSpacing: 1.2
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                    }
                    // Marks the question to look at again; R does the same.
                    Button {
                        id: flagButton
                        objectName: "flagButton"
                        visible: examState.hasQuestions
                        flat: true
                        readonly property bool flagged: examState.currentFlagged
                        focusPolicy: Qt.TabFocus
                        leftPadding: 12; rightPadding: 14
                        // The style marks a checkable button with a bar beneath; the icon's
                        // colour and the words already say whether the question is flagged.
                        background: Rectangle {
                            implicitHeight: 40
                            radius: 8
                            color: flagButton.down ? Qt.rgba(ZorvaneTheme.onSurface.r, ZorvaneTheme.onSurface.g, ZorvaneTheme.onSurface.b, 0.12)
                                 : flagButton.hovered ? Qt.rgba(ZorvaneTheme.onSurface.r, ZorvaneTheme.onSurface.g, ZorvaneTheme.onSurface.b, 0.06)
                                 : "transparent"
                        }
                        contentItem: Row {
                            spacing: 6
                            Label {
                                text: "flag"
                                font.family: ZorvaneTheme.iconFontFamily
                                Accessible.ignored: true
                                font.pixelSize: 18
                                color: flagButton.flagged ? ZorvaneTheme.warningAccent : ZorvaneTheme.muted
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Label {
                                text: flagButton.flagged ? "Flagged" : "Flag for review"
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: flagButton.flagged ? ZorvaneTheme.warningAccent : ZorvaneTheme.muted
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        // Checkable, so a screen reader hears a check box, checked while flagged.
                        checkable: true
                        checked: flagged
                        onClicked: {
                            examState.toggleFlag()
                            checked = Qt.binding(() => flagButton.flagged)
                        }
                        Accessible.name: "Flag for review"
                    }
                }

                QuestionCard {
                    id: card
                    Layout.fillWidth: true
                    question: examState.currentQuestion
                    selected: examState.selectedLetter
                    paperId: page.paper ? page.paper.id : 0
                    readOnly: examState.isTheoryPaper
                    showOptions: !examState.isTheoryPaper
                    // Answer fields follow a theory question: the card is as tall as
                    // its text, so they start right below it rather than after a gap.
                    Layout.preferredHeight: examState.isTheoryPaper ? wholeHeight : implicitHeight
                    onSelect: (key) => examState.choose(key)
                }

                Repeater {
                    model: examState.currentTheoryKeys
                    delegate: ColumnLayout {
                        required property string modelData
                        Layout.fillWidth: true
                        spacing: 6
                        Label {
                            text: "Answer " + modelData
                            textFormat: Text.PlainText
                            font.weight: Font.DemiBold
                            color: ZorvaneTheme.onSurface
                        }
                        TextArea {
                            id: answerField
                            objectName: "theoryAnswer_" + modelData
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.max(110, implicitHeight)
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            placeholderText: "Type your answer to " + modelData
                            // Bound to the answer sheet: a restore or a jump shows what is
                            // saved, and setting the same text again leaves the cursor alone.
                            text: examState.theoryTexts[modelData] ?? ""
                            Accessible.name: "Answer " + modelData
                            onTextChanged: if (activeFocus) examState.setTheoryAnswer(modelData, text)
                        }
                        TheoryGradeRow {
                            Layout.fillWidth: true
                            Layout.bottomMargin: 18
                            answerKey: modelData
                            grade: examState.theoryGrading.grades[modelData]
                            hasAnswer: answerField.text.trim().length > 0
                            onGradeRequested: examState.gradeTheoryAnswer(modelData)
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
                    objectName: "previousButton"
                    text: "PREVIOUS"
                    visible: examState.canGoBack
                    flat: false
                    highlighted: false
                    Material.background: "transparent"
                    Material.foreground: ZorvaneTheme.primary
                    Layout.preferredHeight: 52
                    Layout.preferredWidth: 160
                    Accessible.name: text
                    onClicked: examState.previous()
                    background: Rectangle {
                        radius: 14
                        color: "transparent"
                        border.color: ZorvaneTheme.primary
                        border.width: 1.5
                    }
                }
                Item { Layout.fillWidth: true }
                Label {
                    text: examState.answeredCount + " of " + examState.questionCount + " answered"
                    textFormat: Text.PlainText
                    color: ZorvaneTheme.muted
                    font.pixelSize: 13
                }
                Item { Layout.fillWidth: true }
                BrandButton {
                    objectName: "nextButton"
                    text: examState.isLastQuestion ? "FINISH" : "NEXT QUESTION"
                    Layout.preferredHeight: 52
                    Layout.preferredWidth: 200
                    busy: examState.submitting
                    onClicked: examState.isLastQuestion ? examState.reviewBeforeSubmitting() : examState.next()
                }
            }
        }
    }

    Drawer {
        id: paletteSheet
        objectName: "paletteSheet"
        edge: Qt.BottomEdge
        // Opens from its button only: a drag up from the bottom edge while
        // scrolling or reaching for NEXT must not cover the question.
        dragMargin: 0
        width: page.width
        height: Math.min(page.height * 0.7, grid.contentHeight + 110)
        modal: true
        background: Rectangle { color: ZorvaneTheme.card; radius: 20 }
        Overlay.modal: Rectangle { color: ZorvaneTheme.scrim }
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 20
            spacing: 12
            Label {
                text: "Questions"
                font.pixelSize: 18
                font.weight: Font.Bold
                color: ZorvaneTheme.onSurface
            }
            GridView {
                id: grid
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                readonly property int columns: 5
                cellWidth: width / columns
                cellHeight: Math.min(72, cellWidth)
                model: examState.palette
                delegate: Item {
                    required property var modelData
                    required property int index
                    width: grid.cellWidth
                    height: grid.cellHeight
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 6
                        objectName: "paletteCell" + index
                        radius: 12
                        // Answered cells are filled, unanswered ones only outlined,
                        // so the two differ by more than colour.
                        color: modelData.answered ? ZorvaneTheme.successFill : ZorvaneTheme.neutralSurface
                        // The question on screen is ringed, whatever its state.
                        border.width: modelData.current ? 3 : (modelData.answered ? 0 : 1)
                        border.color: modelData.current ? ZorvaneTheme.primary : ZorvaneTheme.outline
                        Label {
                            anchors.centerIn: parent
                            text: modelData.label
                            textFormat: Text.PlainText
                            font.weight: Font.Bold
                            color: modelData.answered ? "white" : ZorvaneTheme.onNeutralSurface
                        }
                        // A flag in the corner marks a question left for review.
                        Label {
                            objectName: "paletteFlag" + index
                            visible: modelData.flagged
                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.margins: 3
                            text: "flag"
                            font.family: ZorvaneTheme.iconFontFamily
                            Accessible.ignored: true
                            font.pixelSize: 15
                            color: modelData.answered ? "white" : ZorvaneTheme.warningAccent
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: { paletteSheet.close(); examState.jumpTo(index) }
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: "Question " + modelData.label + (modelData.answered ? ", answered" : ", unanswered")
                                         + (modelData.flagged ? ", flagged" : "")
                                         + (modelData.current ? ", current" : "")
                    }
                }
            }
        }
    }

    Calculator {
        id: calculator
        onClosed: examState.calculatorOpen = false
        onUnhandledKey: (event) => page.cbtKey(event)
    }
    Connections {
        target: examState
        function onCalculatorOpenChanged() {
            if (examState.calculatorOpen)
                calculator.open()
            else
                calculator.close()
        }
    }

    component SummaryCount: Rectangle {
        property string label
        property int count
        property color ink
        Layout.fillWidth: true
        implicitHeight: 58
        radius: 12
        Accessible.role: Accessible.StaticText
        Accessible.name: label + ": " + count
        Column {
            anchors.centerIn: parent
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: parent.parent.count
                font.pixelSize: 20
                font.weight: Font.Bold
                color: parent.parent.ink
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: parent.parent.label
                font.pixelSize: 12
                color: parent.parent.ink
            }
        }
    }

    ExamDialog {
        id: exitDialog
        objectName: "exitDialog"
        title: "Quit Mission?"
        text: examState.exitText
        cancelText: "RESUME"
        acceptText: "QUIT"
        destructive: true
        onAcceptedAction: examState.quit()
        onCancelledAction: examState.closeDialog()
    }
    ExamDialog {
        id: incompleteDialog
        objectName: "incompleteDialog"
        title: "Incomplete Exam"
        text: "You still have unanswered questions. Unanswered questions will be marked wrong."
        acceptText: "SUBMIT ANYWAY"
        destructive: true
        onAcceptedAction: examState.submitAnyway()
        onCancelledAction: examState.closeDialog()
    }
    ExamDialog {
        id: theoryDialog
        objectName: "theoryDialog"
        title: "Finish Theory Practice?"
        text: "Theory answers are graded one by one using AI. Make sure you have tapped \"Grade with AI\" for the answers you want assessed."
        acceptText: "FINISH"
        onAcceptedAction: examState.finishTheory()
        onCancelledAction: examState.closeDialog()
    }
    // Before submitting: the counts, every question a press away, and the
    // warning about unanswered questions when there are any.
    ExamDialog {
        id: summaryDialog
        objectName: "summaryDialog"
        readonly property bool incomplete: examState.unansweredCount > 0
        title: incomplete ? "Incomplete Exam" : "Submit now?"
        cancelText: "Go back"
        acceptText: "Submit"
        destructive: incomplete
        onAcceptedAction: examState.submitFromSummary()
        onCancelledAction: examState.closeDialog()
        contentItem: ColumnLayout {
            spacing: 14
            Label {
                objectName: "summaryText"
                Layout.fillWidth: true
                text: "You have answered " + examState.answeredCount + " of " + examState.questionCount + " questions."
                      + (summaryDialog.incomplete ? " Unanswered questions will be marked wrong." : "")
                wrapMode: Text.Wrap
                color: ZorvaneTheme.onSurface
                font.pixelSize: 15
                lineHeight: 1.25
            }
            // Three fixed tiles rather than a repeater: the dialog's layout
            // must not see its children rebuilt while it opens.
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                SummaryCount {
                    objectName: "summaryAnswered"
                    label: "Answered"
                    count: examState.answeredCount
                    ink: ZorvaneTheme.onSuccessSurface
                    color: ZorvaneTheme.successSurface
                }
                SummaryCount {
                    objectName: "summaryUnanswered"
                    label: "Unanswered"
                    count: examState.unansweredCount
                    ink: ZorvaneTheme.onNeutralSurface
                    color: ZorvaneTheme.neutralSurface
                }
                SummaryCount {
                    objectName: "summaryFlagged"
                    label: "Flagged"
                    count: examState.flaggedCount
                    ink: ZorvaneTheme.onWarningSurface
                    color: ZorvaneTheme.warningSurface
                }
            }
            // Every question, as in the palette: a press goes to it.
            GridView {
                id: summaryGrid
                objectName: "summaryGrid"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(Math.ceil(count / columns) * cellHeight, 220)
                clip: true
                readonly property int columns: 6
                cellWidth: width / columns
                cellHeight: 48
                model: examState.palette
                delegate: Item {
                    required property var modelData
                    required property int index
                    width: summaryGrid.cellWidth
                    height: summaryGrid.cellHeight
                    Rectangle {
                        objectName: "summaryCell" + index
                        anchors.fill: parent
                        anchors.margins: 4
                        radius: 10
                        color: modelData.answered ? ZorvaneTheme.successFill : ZorvaneTheme.neutralSurface
                        border.width: modelData.answered ? 0 : 1
                        border.color: ZorvaneTheme.outline
                        Label {
                            anchors.centerIn: parent
                            text: modelData.label
                            font.weight: Font.Bold
                            color: modelData.answered ? "white" : ZorvaneTheme.onNeutralSurface
                        }
                        Label {
                            visible: modelData.flagged
                            anchors.top: parent.top
                            anchors.right: parent.right
                            // Clear of the rounded corner, so the flag stands on the cell.
                            anchors.margins: 4
                            text: "flag"
                            font.family: ZorvaneTheme.iconFontFamily
                            Accessible.ignored: true
                            font.pixelSize: 12
                            color: modelData.answered ? "white" : ZorvaneTheme.warningAccent
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: { summaryDialog.close(); examState.jumpFromSummary(index) }
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: "Question " + modelData.label + (modelData.answered ? ", answered" : ", unanswered")
                                         + (modelData.flagged ? ", flagged" : "")
                    }
                }
            }
        }
    }
}
