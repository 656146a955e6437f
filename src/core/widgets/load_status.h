#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// Where a screen's data stands, the same four steps on every screen that
// loads something, so one view can show the spinner, the failure with its
// retry, and the empty text for all of them.
namespace LoadStatus {
Q_NAMESPACE
QML_ELEMENT

enum Value {
    Loading, // a request is in flight and nothing is shown yet
    Failed,  // the request failed; the screen offers to try again
    Empty,   // the answer came and holds nothing to list
    Ready,   // the answer came and is shown
};
Q_ENUM_NS(Value)
} // namespace LoadStatus

} // namespace zorvane
