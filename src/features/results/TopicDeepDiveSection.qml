import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// The learning track of one topic: a summary and its resources.
ColumnLayout {
    id: section
    property string topic: ""
    objectName: "topicDeepDive"
    spacing: 6

    TopicDeepDive {
        id: dive
        topic: section.topic
    }
    Component.onCompleted: dive.load()

    ProgressBar {
        Layout.fillWidth: true
        visible: dive.loading
        indeterminate: true
        Material.accent: ZorvaneTheme.primary
        Accessible.name: "Loading"
    }
    Label {
        visible: !dive.loading && dive.failed
        text: "Could not find resources."
        color: ZorvaneTheme.muted
    }
    Label {
        objectName: "trackSummary"
        Layout.fillWidth: true
        visible: !dive.loading && !dive.failed
        text: dive.summary
        font.italic: true
        color: ZorvaneTheme.muted
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Repeater {
        model: dive.loading || dive.failed ? [] : dive.resources
        delegate: ItemDelegate {
            required property var modelData
            Layout.fillWidth: true
            implicitHeight: 52
            padding: 4
            Accessible.name: modelData.title
            onClicked: dive.openResource(modelData.url)
            contentItem: RowLayout {
                spacing: 12
                Label {
                    text: modelData.video ? "play_circle" : "article"
                    font.family: ZorvaneTheme.iconFontFamily
                    Accessible.ignored: true
                    font.pixelSize: 24
                    color: modelData.video ? ZorvaneTheme.accentRed : ZorvaneTheme.accentBlue
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        Layout.fillWidth: true
                        text: modelData.title
                        color: ZorvaneTheme.onSurface
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                    Label {
                        Layout.fillWidth: true
                        text: modelData.platform
                        font.pixelSize: 12
                        color: ZorvaneTheme.muted
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }
                Label {
                    text: "open_in_new"
                    font.family: ZorvaneTheme.iconFontFamily
                    Accessible.ignored: true
                    font.pixelSize: 16
                    color: ZorvaneTheme.muted
                }
            }
        }
    }
}
