import QtQuick
import QtQuick.Controls
import Zorvane

PlaceholderPage {
    objectName: "examDashboardPending"
    property string examBody: "Unknown"
    heading: examBody
    detail: "The subject mastery dashboard is on its way."
}
