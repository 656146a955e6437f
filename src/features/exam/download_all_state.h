#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// "Download all papers" of a paper list: each paper in turn, as the exam
// intro's "Download for offline" keeps one. A paper that fails is counted and
// the run goes on; Cancel stops after the request in flight.
class DownloadAllState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(int done READ done NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(int failed READ failed NOTIFY changed)
    Q_PROPERTY(qint64 bytes READ bytes NOTIFY changed)
    // Papers finished (kept or failed) over papers asked for, 0 to 1.
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    // "3 of 8 · 1.2 MB"
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    // What the last run came to; empty before the first and while one runs.
    Q_PROPERTY(QString resultText READ resultText NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)

public:
    explicit DownloadAllState(QObject *parent = nullptr);

    bool running() const { return m_running; }
    int done() const { return m_done; }
    int total() const { return int(m_ids.size()); }
    int failed() const { return m_failed; }
    qint64 bytes() const { return m_bytes + m_paperBytes; }
    double fraction() const;
    QString progressText() const;
    QString resultText() const { return m_result; }
    bool offline() const;
    bool canStart() const { return !m_running && !offline(); }
    QString buttonText() const;

    // Paper ids as numbers, in the list's order.
    Q_INVOKABLE void start(const QVariantList &paperIds);
    QCoro::Task<void> startTask(QList<qint64> paperIds);
    Q_INVOKABLE void cancel();

signals:
    void changed();
    // A paper is now kept on the device, so its card can show the mark.
    void paperSaved(qint64 paperId);
    void finished();

private:
    QList<qint64> m_ids;
    bool m_running = false;
    bool m_cancel = false;
    int m_done = 0;
    int m_failed = 0;
    qint64 m_bytes = 0;
    qint64 m_paperBytes = 0;
    QString m_result;
};

} // namespace zorvane
