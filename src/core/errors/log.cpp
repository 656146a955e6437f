/*
 * Defines the categories log.h declares, with debug lines off by default. A category added there
 * needs a definition here, or its users will not link.
 */
#include "log.h"

namespace zorvane::log {
Q_LOGGING_CATEGORY(app, "zorvane.app", QtInfoMsg)
Q_LOGGING_CATEGORY(auth, "zorvane.auth", QtInfoMsg)
Q_LOGGING_CATEGORY(exam, "zorvane.exam", QtInfoMsg)
Q_LOGGING_CATEGORY(outbox, "zorvane.outbox", QtInfoMsg)
Q_LOGGING_CATEGORY(store, "zorvane.store", QtInfoMsg)
Q_LOGGING_CATEGORY(net, "zorvane.net", QtInfoMsg)
Q_LOGGING_CATEGORY(math, "zorvane.math", QtInfoMsg)
Q_LOGGING_CATEGORY(service, "zorvane.service", QtInfoMsg)
Q_LOGGING_CATEGORY(ui, "zorvane.ui", QtInfoMsg)
} // namespace zorvane::log
