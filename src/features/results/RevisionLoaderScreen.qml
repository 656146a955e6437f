import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvane

// The questions of one topic sat again as a timed practice exam, or a word
// that the paper has none.
Page {
    id: page
    objectName: "revisionLoaderScreen"
    property var paper
    property string topic: ""
    readonly property alias revisionState: revisionState
    readonly property alias examLoader: examLoader
    background: Rectangle { color: ZorvaneTheme.pageBackground }
    header: revisionState.hasMatches ? null : noMatchHeader

    RevisionLoaderScreenState {
        id: revisionState
        paper: page.paper
        topic: page.topic
    }

    ResultsHeader { id: noMatchHeader; title: "Revision"; visible: !revisionState.hasMatches }

    Label {
        objectName: "noQuestions"
        anchors.centerIn: parent
        visible: !revisionState.hasMatches
        text: "No questions found for this topic."
        font.pixelSize: 16
        color: ZorvaneTheme.onSurface
    }

    Loader {
        id: examLoader
        anchors.fill: parent
        active: revisionState.hasMatches
        focus: true
        sourceComponent: ExamScreen {
            paper: revisionState.revisionPaper
            mockMode: false
            sitting: "revision"
            run: "topic:" + page.topic
            focus: true
        }
        onLoaded: item.forceActiveFocus()
    }
}
