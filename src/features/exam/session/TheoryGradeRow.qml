import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// Under a theory answer: "Grade with AI", the spinner while the service marks
// it, then the marks and what was found and missing, or why it failed.
ColumnLayout {
    id: row
    required property string answerKey
    property var grade: undefined
    property bool hasAnswer: false
    signal gradeRequested()

    readonly property string status: grade ? grade.status : ""
    readonly property bool stale: grade ? grade.stale : false
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Button {
            objectName: "gradeButton_" + row.answerKey
            text: row.status === "failed" ? "Try again"
                : (row.status === "graded" && row.stale) ? "Grade again" : "Grade with AI"
            enabled: row.hasAnswer && row.status !== "grading" && !(row.status === "graded" && !row.stale)
            flat: true
            // The theory dialog names it "Grade with AI": the button reads the same.
            font.capitalization: Font.MixedCase
            Material.foreground: ZorvaneTheme.primary
            activeFocusOnTab: true
            Accessible.name: text + " for answer " + row.answerKey
            onClicked: row.gradeRequested()
        }
        BusyIndicator {
            objectName: "gradeBusy_" + row.answerKey
            visible: row.status === "grading"
            running: visible
            implicitWidth: 28
            implicitHeight: 28
        }
        Label {
            objectName: "gradeScore_" + row.answerKey
            visible: row.status === "graded"
            text: row.grade && row.grade.scoreText ? "Marks: " + row.grade.scoreText : ""
            textFormat: Text.PlainText
            font.weight: Font.DemiBold
            color: ZorvaneTheme.onSurface
        }
        Label {
            visible: row.status === "grading"
            text: "Marking your answer…"
            textFormat: Text.PlainText
            color: ZorvaneTheme.muted
        }
        Item { Layout.fillWidth: true }
    }
    Label {
        objectName: "gradeFeedback_" + row.answerKey
        Layout.fillWidth: true
        visible: row.status === "graded"
        text: row.grade && row.grade.feedback ? row.grade.feedback : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: ZorvaneTheme.muted
    }
    Label {
        objectName: "gradeStale_" + row.answerKey
        Layout.fillWidth: true
        visible: row.status === "graded" && row.stale
        text: "Your answer has changed since it was marked."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: ZorvaneTheme.readableOn(ZorvaneTheme.warning, ZorvaneTheme.pageBackground, 4.5)
    }
    Label {
        objectName: "gradeError_" + row.answerKey
        Layout.fillWidth: true
        visible: row.status === "failed"
        text: row.grade && row.grade.error ? "Not marked: " + row.grade.error : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: ZorvaneTheme.danger
    }
}
