#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace zorvane::bench {

struct Memory
{
    double rssMb = -1; // resident
    double pssMb = -1; // proportional: shared pages divided among their sharers
};

// A "Name:   1234 kB" field of a /proc file, in megabytes; -1 when absent.
inline double megabytesField(const QString &file, const QByteArray &field)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// PID is a process id or "self".
inline Memory memoryOf(const QString &pid)
{
    return {megabytesField(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:"),
            megabytesField(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:")};
}

} // namespace zorvane::bench
