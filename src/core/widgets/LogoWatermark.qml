import QtQuick
import Zorvane

// The app's logo as a faint white mark in a header band. Purely decorative:
// assistive tools skip it.
BrandImage {
    property real size: 160
    width: size
    height: size
    name: "mark"
    Accessible.ignored: true
}
