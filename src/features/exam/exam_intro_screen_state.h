#pragma once

#include "core/models/paper_ref.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// Summary of a loaded paper: practice or mock mode, saving for offline use, start.
class ExamIntroScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvane::PaperRef paper READ paper WRITE setPaper NOTIFY paperChanged)
    Q_PROPERTY(QString title READ title NOTIFY paperChanged)
    Q_PROPERTY(int questionCount READ questionCount NOTIFY paperChanged)
    Q_PROPERTY(qint64 durationMinutes READ durationMinutes NOTIFY paperChanged)
    Q_PROPERTY(bool canStart READ canStart NOTIFY paperChanged)
    Q_PROPERTY(QString cannotStartText READ cannotStartText CONSTANT)
    Q_PROPERTY(bool mockMode READ mockMode WRITE setMockMode NOTIFY mockModeChanged)
    Q_PROPERTY(QString modeLine READ modeLine NOTIFY mockModeChanged)
    Q_PROPERTY(QString startLabel READ startLabel NOTIFY mockModeChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    // While the service does not answer, downloading would only copy the cache
    // onto itself; the button says so instead.
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
    // The paper is kept on the device: offline, the button says so rather than
    // asking for a connection it does not need.
    Q_PROPERTY(bool downloaded READ downloaded NOTIFY downloadLabelChanged)
    Q_PROPERTY(QString downloadLabel READ downloadLabel NOTIFY downloadLabelChanged)

public:
    explicit ExamIntroScreenState(QObject *parent = nullptr);

    PaperRef paper() const { return m_paper; }
    void setPaper(const PaperRef &paper);
    QString title() const;
    int questionCount() const { return m_paper.questionCount(); }
    qint64 durationMinutes() const { return m_paper.durationMinutes(); }
    // The exam needs at least one question to run.
    bool canStart() const { return m_paper.questionCount() > 0; }
    QString cannotStartText() const;
    bool mockMode() const { return m_mockMode; }
    void setMockMode(bool on);
    QString modeLine() const;
    QString startLabel() const;
    bool downloading() const { return m_downloading; }
    bool offline() const;
    bool downloaded() const { return m_downloaded; }
    QString downloadLabel() const;

    Q_INVOKABLE void downloadForOffline();
    QCoro::Task<void> downloadForOfflineTask();
    Q_INVOKABLE void startExam();
    Q_INVOKABLE void detach() { m_shown = false; }

signals:
    void paperChanged();
    void mockModeChanged();
    void downloadingChanged();
    void offlineChanged();
    void downloadLabelChanged();

private:
    void setDownloading(bool on);
    // Reads the device's store again: when the paper or the link changes and
    // after a download, not at every look at the label.
    void refreshDownloaded();

    PaperRef m_paper;
    bool m_mockMode = false;
    bool m_downloading = false;
    bool m_downloaded = false;
    bool m_shown = true;
};

} // namespace zorvane
