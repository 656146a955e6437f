import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// The weak topics of one attempt, each an expandable entry with its learning track.
Page {
    id: page
    objectName: "studyPlanScreen"
    property var topicScores: []
    readonly property alias planState: planState
    background: Rectangle { color: ZorvaneTheme.pageBackground }
    header: ResultsHeader { title: "Your Study Plan" }

    StudyPlanScreenState {
        id: planState
        topicScores: page.topicScores
    }

    Label {
        objectName: "emptyPlan"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: planState.items.length === 0
        text: "Great job! No weak areas detected 🎉"
        font.pixelSize: 16
        color: ZorvaneTheme.onSurface
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    ListView {
        id: list
        anchors.fill: parent
        visible: planState.items.length > 0
        topMargin: 16
        bottomMargin: 16
        spacing: 12
        clip: true
        model: planState.items
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            id: entry
            required property var modelData
            required property int index
            property bool expanded: false
            objectName: "planEntry" + index
            width: Math.min(list.width - 32, 760)
            x: (list.width - width) / 2
            height: body.implicitHeight
            radius: 14
            color: ZorvaneTheme.card
            border.color: ZorvaneTheme.outline

            ColumnLayout {
                id: body
                width: parent.width
                spacing: 0
                ItemDelegate {
                    objectName: "planEntryHeader"
                    Layout.fillWidth: true
                    Accessible.name: entry.modelData.topic
                    onClicked: entry.expanded = !entry.expanded
                    contentItem: RowLayout {
                        spacing: 12
                        Rectangle {
                            Layout.preferredWidth: 6
                            Layout.preferredHeight: 36
                            radius: 3
                            color: entry.modelData.priority === 1 ? ZorvaneTheme.danger : ZorvaneTheme.warning
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: entry.modelData.topic
                                textFormat: Text.PlainText
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                                color: ZorvaneTheme.onSurface
                                wrapMode: Text.Wrap
                            }
                            Label {
                                Layout.fillWidth: true
                                text: entry.modelData.action
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                color: ZorvaneTheme.muted
                                wrapMode: Text.Wrap
                            }
                        }
                        Label {
                            text: entry.expanded ? "expand_less" : "expand_more"
                            font.family: ZorvaneTheme.iconFontFamily
                            Accessible.ignored: true
                            font.pixelSize: 24
                            color: ZorvaneTheme.muted
                        }
                    }
                }
                Loader {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.bottomMargin: active ? 14 : 0
                    // Each expansion builds the section anew, which fetches afresh.
                    active: entry.expanded
                    visible: active
                    sourceComponent: TopicDeepDiveSection { topic: entry.modelData.topic }
                }
            }
        }
    }
}
