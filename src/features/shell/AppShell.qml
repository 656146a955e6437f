import QtQuick
import QtQuick.Controls
import Zorvane

PlaceholderPage {
    objectName: "appShell"
    heading: "Zorvane CBT"
    detail: "Home, Practice, Analytics and Settings are on their way."
}
