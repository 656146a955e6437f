#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// Fetches a paper and its images behind a spinner, then puts the intro in its place.
class ExamLoaderScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 paperId READ paperId WRITE setPaperId NOTIFY paperIdChanged)

public:
    explicit ExamLoaderScreenState(QObject *parent = nullptr);

    qint64 paperId() const { return m_paperId; }
    void setPaperId(qint64 id);

    Q_INVOKABLE void start();
    QCoro::Task<void> loadPaper();
    // The screen has left the stack; a late answer must not navigate.
    Q_INVOKABLE void detach() { m_shown = false; }

signals:
    void paperIdChanged();

private:
    qint64 m_paperId = 0;
    bool m_shown = true;
};

} // namespace zorvane
