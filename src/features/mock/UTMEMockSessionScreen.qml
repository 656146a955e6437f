import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// A mock run: each subject on the exam screen, one cumulative clock above it.
Page {
    id: page
    objectName: "utmeMockSessionScreen"
    property var plan
    // Opened to go on with the saved run instead of a new plan.
    property bool resume: false
    readonly property alias sessionState: sessionState
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    UTMEMockSessionScreenState {
        id: sessionState
        plan: page.plan ?? ({})
        resume: page.resume
        onErrorChanged: errorDialog.visible = error !== ""
    }
    Component.onCompleted: sessionState.start()
    Component.onDestruction: sessionState.detach()

    header: ToolBar {
        Material.background: "white"
        Material.elevation: 0
        height: 60
        IconButton {
            id: back
            objectName: "mockBack"
            anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
            glyph: "arrow_back"
            tint: ZorvaneTheme.darkText
            // The exam's exit warning first; leaving ends the run with every
            // subject sat, the one on screen as it stands.
            onClicked: sessionState.leave()
            Accessible.name: "Back"
        }
        Column {
            anchors { left: back.right; right: pace.left; margins: 8; verticalCenter: parent.verticalCenter }
            Label {
                objectName: "mockTitle"
                width: parent.width
                text: sessionState.titleLine
                textFormat: Text.PlainText
                font.pixelSize: 16
                font.weight: Font.Bold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: ZorvaneTheme.darkText
                Accessible.name: text
            }
            Label {
                objectName: "mockClock"
                width: parent.width
                text: sessionState.clockLine
                textFormat: Text.PlainText
                font.pixelSize: 12
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: "grey"
                Accessible.name: text
            }
        }
        Rectangle {
            id: pace
            objectName: "mockPace"
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            width: paceLabel.implicitWidth + 16
            height: 26
            radius: 13
            color: sessionState.paceBehind ? ZorvaneTheme.lightDangerSurface : ZorvaneTheme.successSurface
            Label {
                id: paceLabel
                anchors.centerIn: parent
                text: sessionState.paceText
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: sessionState.paceBehind ? ZorvaneTheme.lightOnDangerSurface : ZorvaneTheme.onSuccessSurface
                Accessible.name: "Pace: " + text
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: sessionState.loading
        visible: running
        Material.accent: ZorvaneTheme.brandViolet
        Accessible.name: "Loading paper"
    }
    Label {
        objectName: "mockLoadFailed"
        anchors.centerIn: parent
        visible: !sessionState.loading && !sessionState.paper.valid
        text: "Could not load paper"
        color: ZorvaneTheme.onSurface
        Accessible.name: text
    }

    Loader {
        id: examLoader
        objectName: "mockExamLoader"
        anchors.fill: parent
        active: !sessionState.loading && sessionState.paper.valid
        sourceComponent: Component {
            ExamScreen {
                paper: sessionState.paper
                mockMode: true
                sitting: "mock"
                minutes: sessionState.currentMinutes
                secondsAllowed: sessionState.currentSecondsAllowed
                run: sessionState.runId
                embedded: true
                onQuitRequested: sessionState.endRun()
                Component.onCompleted: sessionState.attachExam(examState)
            }
        }
        onLoaded: item.forceActiveFocus()
    }

    Dialog {
        id: errorDialog
        objectName: "mockErrorDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Error"
        closePolicy: Popup.NoAutoClose
        Overlay.modal: Rectangle { color: ZorvaneTheme.scrim }
        // Solid, whatever the theme's dialog colour: the page behind must not show through.
        background: Rectangle { color: ZorvaneTheme.card; radius: 12 }
        header: Label {
            text: "Error"
            padding: 24
            bottomPadding: 0
            font.pixelSize: 20
            font.weight: Font.Bold
            color: ZorvaneTheme.onSurface
        }
        Label { textFormat: Text.PlainText; text: sessionState.error; wrapMode: Text.Wrap; color: ZorvaneTheme.onSurface; Accessible.name: text }
        footer: DialogButtonBox {
            background: null
            Button {
                objectName: "mockErrorOk"
                text: "OK"
                flat: true
                onClicked: sessionState.closeError()
                Accessible.name: text
            }
        }
    }
}
