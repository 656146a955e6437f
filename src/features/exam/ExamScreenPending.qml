import QtQuick
import QtQuick.Controls
import Zorvane

// Where the exam screen will be; it says so and leads back.
PlaceholderPage {
    id: page
    objectName: "examScreenPending"
    property var paper
    property bool mockMode: false
    heading: "The exam screen is coming"
    detail: (paper && paper.valid ? paper.subject + " " + paper.year + " · " + paper.questionCount + " questions · "
                                   + (mockMode ? "mock mode" : "practice mode") + "\n" : "")
            + "Sitting papers arrives in a coming update."

    IconButton {
        x: 12; y: 12
        glyph: "arrow_back"
        onClicked: Navigator.pop()
        Accessible.name: "Back"
    }
}
