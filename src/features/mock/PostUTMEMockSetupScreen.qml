import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// Building a Post-UTME mock from one university's pattern.
Page {
    id: page
    objectName: "postUtmeMockSetupScreen"
    property string university: ""
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    readonly property alias setupState: setupState
    readonly property alias sheet: sheet
    PostUTMEMockSetupScreenState { id: setupState; university: page.university }
    Component.onCompleted: setupState.load()
    // Each time the page is shown: a run may have been left, resumed or ended since.
    StackView.onActivated: setupState.checkSavedRun()

    IconButton {
        objectName: "setupLoadingBack"
        visible: setupState.subjectsLoading || setupState.subjectsFailed
        x: 8; y: 8
        glyph: "arrow_back"
        onClicked: Navigator.pop()
        Accessible.name: "Back"
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: setupState.subjectsLoading && !setupState.subjectsFailed
        visible: running
        Material.accent: ZorvaneTheme.postUtmeOrange
        Accessible.name: "Loading subjects"
    }
    Label {
        objectName: "subjectsError"
        anchors.centerIn: parent
        visible: setupState.subjectsFailed
        text: "Error loading subjects. Check connection."
        color: ZorvaneTheme.onSurface
        Accessible.name: text
    }

    MockSetupLayout {
        anchors.fill: parent
        visible: !setupState.subjectsLoading && !setupState.subjectsFailed
        setup: setupState
        accent: ZorvaneTheme.postUtmeOrange
        accentEnd: ZorvaneTheme.postUtmeOrangeLight
        headerKicker: setupState.headerTitle
        headerCount: setupState.selectedCount + " Subjects Selected"
        headerTotal: setupState.totalTimeText
        step1: "Step 1: Select Subjects"
        step2: "Step 2: Set Time & Year"
        showStep2: setupState.selectedCount > 0
        startText: "START POST-UTME MOCK"
        guidance: Component {
            Rectangle {
                objectName: "guidanceCard"
                height: guidanceColumn.implicitHeight + 24
                radius: 14
                color: ZorvaneTheme.infoSurface
                RowLayout {
                    id: guidanceColumn
                    anchors { fill: parent; margins: 12 }
                    spacing: 10
                    Label {
                        Layout.alignment: Qt.AlignTop
                        text: "lightbulb"
                        font.family: ZorvaneTheme.iconFontFamily
                        Accessible.ignored: true
                        font.pixelSize: 22
                        color: ZorvaneTheme.readableOn(ZorvaneTheme.info, ZorvaneTheme.infoSurface, 3)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        Label {
                            Layout.fillWidth: true
                            text: setupState.guidanceText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: ZorvaneTheme.onSurface
                            Accessible.name: text
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "Disclaimer: Exam patterns may change. Always verify with your school's official portal."
                            wrapMode: Text.Wrap
                            font.pixelSize: 11
                            color: ZorvaneTheme.onInfoSurface
                        }
                    }
                }
            }
        }
        cardBadge: Component {
            Rectangle {
                implicitWidth: qsLabel.implicitWidth + 14
                implicitHeight: 22
                radius: 11
                color: ZorvaneTheme.neutralSurface
                Label { textFormat: Text.PlainText; id: qsLabel; anchors.centerIn: parent; text: (qsLabel.parent.parent ? qsLabel.parent.parent.card.questions : 0) + " Qs"; font.pixelSize: 11; color: ZorvaneTheme.onNeutralSurface }
            }
        }
        onChooseYear: (subject) => sheet.openFor(subject)
    }

    PaperSelectionSheet {
        id: sheet
        postUtme: true
        examBody: setupState.formattedExamBody
        onSelected: (paperId, year) => setupState.choosePaper(sheet.subject, paperId, year)
    }
}
