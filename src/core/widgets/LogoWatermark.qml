import QtQuick

// The app's logo as a faint white mark in a header band. Purely decorative:
// assistive tools skip it.
//
// An Image rather than a painted BrandImage: every tab's header holds one, and
// the image cache keeps a single copy decoded at the drawn size for all of
// them, where each painted item kept its own pixmap, twice over when drawn
// without a GPU.
Image {
    property real size: 160
    width: size
    height: size
    source: "qrc:/zorvane/images/zorvane_cbt_logo.png"
    sourceSize: Qt.size(size, size)
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true
}
