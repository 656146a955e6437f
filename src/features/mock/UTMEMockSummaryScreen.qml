import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// The mock report: the average of the subjects and each subject's score.
Page {
    id: page
    objectName: "utmeMockSummaryScreen"
    property var results: []
    property int totalSeconds: 0
    background: Rectangle { color: ZorvaneTheme.lightPage }

    readonly property alias summaryState: summaryState
    UTMEMockSummaryScreenState {
        id: summaryState
        results: page.results
        totalSeconds: page.totalSeconds
    }

    header: ToolBar {
        Material.background: "white"
        Material.elevation: 0
        Label {
            anchors.centerIn: parent
            text: "UTME Mock Report"
            font.pixelSize: 18
            font.weight: Font.Bold
            color: ZorvaneTheme.darkText
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 40
        clip: true
        Column {
            id: column
            y: 20
            x: (page.width - width) / 2
            width: Math.min(page.width - 32, 760)
            spacing: 14

            Rectangle {
                width: parent.width
                height: overall.implicitHeight + 32
                radius: 18
                color: "white"
                Column {
                    id: overall
                    anchors { left: parent.left; right: parent.right; margins: 16; verticalCenter: parent.verticalCenter }
                    spacing: 6
                    Label { text: "Overall"; font.pixelSize: 18; font.weight: Font.Bold; color: ZorvaneTheme.darkText }
                    Label { textFormat: Text.PlainText; objectName: "reportAverage"; text: summaryState.averageText; font.pixelSize: 15; color: ZorvaneTheme.darkText; Accessible.name: text }
                    Label { textFormat: Text.PlainText; objectName: "reportTime"; text: summaryState.totalTimeText; font.pixelSize: 15; color: ZorvaneTheme.darkText; Accessible.name: text }
                }
            }
            Label {
                text: "Subjects"
                font.pixelSize: 14
                font.weight: Font.Bold
                font.letterSpacing: 1.5
                color: ZorvaneTheme.lightCaption
            }
            Repeater {
                model: summaryState.cards
                Rectangle {
                    objectName: "reportCard_" + index
                    width: column.width
                    height: 68
                    radius: 12
                    color: "white"
                    border.color: ZorvaneTheme.lightOutline
                    Column {
                        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                        spacing: 4
                        Label { textFormat: Text.PlainText; text: modelData.subject; font.pixelSize: 16; font.weight: Font.DemiBold; color: ZorvaneTheme.darkText }
                        Label { textFormat: Text.PlainText; text: modelData.scoreLine; font.pixelSize: 13; color: ZorvaneTheme.lightMuted }
                    }
                    Label {
                        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                        text: modelData.percentText
                        textFormat: Text.PlainText
                        font.pixelSize: 18
                        font.weight: Font.Bold
                        color: ZorvaneTheme.darkText
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: summaryState.openResult(index)
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.subject + " " + modelData.scoreLine
                    Accessible.onPressAction: summaryState.openResult(index)
                    // Tab reaches it and Space or Enter presses it, as a button.
                    activeFocusOnTab: true
                    Keys.onSpacePressed: summaryState.openResult(index)
                    Keys.onReturnPressed: summaryState.openResult(index)
                    Keys.onEnterPressed: summaryState.openResult(index)
                }
            }
            Button {
                id: doneButton
                objectName: "reportDone"
                width: parent.width
                height: ZorvaneTheme.buttonHeight
                text: "DONE"
                background: Rectangle { radius: 14; color: ZorvaneTheme.brandViolet }
                contentItem: Label { text: "DONE"; color: "white"; font.weight: Font.Bold; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                onClicked: summaryState.done()
                Accessible.name: text
            }
        }
    }
}
