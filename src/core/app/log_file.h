#pragma once

#include <QString>
#include <QtGlobal>

namespace zorvane::app {

// Warnings and errors the app and its QML print, each with the file and line
// it came from, go to stderr as before and to PATH, so a student's report can
// carry them. When PATH would grow past MAX_BYTES it becomes PATH.1 (replacing
// the older one) and a new PATH begins: at most twice MAX_BYTES on disk.
void installLogFile(const QString &path, qint64 maxBytes = 2 * 1024 * 1024);
// Back to Qt's own handler; the file is closed.
void removeLogFile();
// One line as written to the file.
QString formatLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message);

} // namespace zorvane::app
