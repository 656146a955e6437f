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

    RoundButton {
        x: 12; y: 12
        flat: true
        text: "arrow_back"
        font.family: ZorvaneTheme.iconFontFamily
        font.pixelSize: 22
        onClicked: Navigator.pop()
        Accessible.name: "Back"
    }
}
