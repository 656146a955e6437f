#pragma once

#include <QLoggingCategory>

// One category per area, so that QT_LOGGING_RULES can turn on one area's debug
// lines ("zorvane.outbox.debug=true") without the rest. Information, warnings
// and errors are on by default and reach the log file and stderr alike.
namespace zorvane::log {
Q_DECLARE_LOGGING_CATEGORY(app)     // start-up, fonts, the window, the single instance
Q_DECLARE_LOGGING_CATEGORY(auth)    // sign-in, the session and its token
Q_DECLARE_LOGGING_CATEGORY(exam)    // a sitting: its answers, its attempt, its hand-off
Q_DECLARE_LOGGING_CATEGORY(outbox)  // finished sittings on their way to the service
Q_DECLARE_LOGGING_CATEGORY(store)   // the device's store and what is kept in it
Q_DECLARE_LOGGING_CATEGORY(net)     // requests to the service and their failures
Q_DECLARE_LOGGING_CATEGORY(math)    // the formula typesetter and its renderer
Q_DECLARE_LOGGING_CATEGORY(service) // the bundled demo service the app starts
Q_DECLARE_LOGGING_CATEGORY(ui)      // screens: loads, navigation and links
} // namespace zorvane::log
