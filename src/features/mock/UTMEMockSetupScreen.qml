import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// Building a UTME mock: English and three more subjects, minutes and papers.
Page {
    id: page
    objectName: "utmeMockSetupScreen"
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    readonly property alias setupState: setupState
    readonly property alias sheet: sheet
    UTMEMockSetupScreenState { id: setupState }
    Component.onCompleted: setupState.load()
    // Each time the page is shown: a run may have been left, resumed or ended since.
    StackView.onActivated: setupState.checkSavedRun()

    // The layout with its own back button stays hidden until the subjects come.
    IconButton {
        objectName: "setupLoadingBack"
        visible: setupState.subjectsLoading
        x: 8; y: 8
        glyph: "arrow_back"
        onClicked: Navigator.pop()
        Accessible.name: "Back"
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: setupState.subjectsLoading
        visible: running
        Material.accent: ZorvaneTheme.brandViolet
        Accessible.name: "Loading subjects"
    }

    MockSetupLayout {
        anchors.fill: parent
        visible: !setupState.subjectsLoading
        setup: setupState
        lockedSubject: "English"
        headerKicker: "MOCK SETUP"
        headerCount: setupState.selectedCount + "/4 Subjects"
        headerProgress: setupState.selectedCount / 4
        headerTotal: "Total Time: " + setupState.totalMinutes + " Mins"
        step1: "Step 1: Build your team (4 Subjects)"
        step2: "Step 2: Set Strategy"
        startText: "LAUNCH MOCK EXAM"
        cardBadge: Component {
            Rectangle {
                visible: parent !== null && parent.card.compulsory === true
                implicitWidth: compulsoryLabel.implicitWidth + 14
                implicitHeight: 22
                radius: 11
                color: ZorvaneTheme.neutralSurface
                Label { id: compulsoryLabel; anchors.centerIn: parent; text: "Compulsory"; font.pixelSize: 11; color: ZorvaneTheme.onNeutralSurface }
            }
        }
        onChooseYear: (subject) => sheet.openFor(subject)
    }

    PaperSelectionSheet {
        id: sheet
        onSelected: (paperId, year) => setupState.choosePaper(sheet.subject, paperId, year)
    }
}
