#include "log_file.h"

#include "core/errors/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <cstdio>

namespace zorvane::app {

namespace {

struct LogState
{
    QMutex mutex;
    QFile file;
    QString path;
    qint64 maxBytes = 0;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

LogState &state()
{
    static LogState s;
    return s;
}

const char *levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "warning";
}

// Called with the mutex held.
void rotateIfFull(LogState &s, qint64 incoming)
{
    if (s.file.size() + incoming <= s.maxBytes)
        return;
    s.file.close();
    const QString older = s.path + QStringLiteral(".1");
    QFile::remove(older);
    QFile::rename(s.path, older);
    s.file.setFileName(s.path);
    s.file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogState &s = state();
    // Qt's own debug lines and QML's console.log stay on stderr; the app's
    // categories reach the file at every level they are turned on for.
    const bool own = context.category && qstrncmp(context.category, "zorvane.", 8) == 0;
    if (type != QtDebugMsg || own) {
        const QByteArray line = formatLogLine(type, context, message).toUtf8() + '\n';
        QMutexLocker lock(&s.mutex);
        if (s.file.isOpen()) {
            rotateIfFull(s, line.size());
            s.file.write(line);
            s.file.flush();
        }
    }
    // stderr keeps what it always showed. This is the one place that writes
    // to it directly: Qt offers no way to call its default handler.
    if (s.previous)
        s.previous(type, context, message);
    else
        fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

QString formatLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // QML messages name their file and line in the text itself; C++ ones carry
    // them in the context when the build records them.
    QString where;
    if (context.file && *context.file)
        where = QStringLiteral("%1:%2: ").arg(QString::fromUtf8(context.file)).arg(context.line);
    QString area;
    if (context.category && qstrcmp(context.category, "default") != 0)
        area = QString::fromUtf8(context.category) + QLatin1Char(' ');
    return QStringLiteral("%1 %2 %3%4%5")
        .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate), QString::fromLatin1(levelOf(type)), area, where, message);
}

void installLogFile(const QString &path, qint64 maxBytes)
{
    LogState &s = state();
    bool opened = false;
    {
        QMutexLocker lock(&s.mutex);
        s.file.close();
        s.path = path;
        s.maxBytes = maxBytes;
        QDir().mkpath(QFileInfo(path).absolutePath());
        s.file.setFileName(path);
        opened = s.file.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    if (!s.installed) {
        s.previous = qInstallMessageHandler(handle);
        s.installed = true;
    }
    if (!opened)
        qCWarning(log::app, "Log file not opened: %s", qPrintable(path));
}

void removeLogFile()
{
    LogState &s = state();
    if (s.installed) {
        qInstallMessageHandler(s.previous);
        s.installed = false;
        s.previous = nullptr;
    }
    QMutexLocker lock(&s.mutex);
    s.file.close();
}

} // namespace zorvane::app
