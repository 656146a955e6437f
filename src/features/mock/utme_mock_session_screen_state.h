#pragma once

#include "core/models/paper.h"
#include "core/models/paper_ref.h"
#include "mock_models.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <random>

namespace zorvane {

class ExamScreenState;

// One mock run: the plan's subjects sat one after the other on the embedded
// exam screen, under one cumulative clock that never pauses.
class UTMEMockSessionScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap plan READ planVariant WRITE setPlan NOTIFY planChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY subjectChanged)
    Q_PROPERTY(int globalRemaining READ globalRemaining NOTIFY clockChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY subjectChanged)
    Q_PROPERTY(zorvane::PaperRef paper READ paper NOTIFY subjectChanged)
    Q_PROPERTY(int currentMinutes READ currentMinutes NOTIFY subjectChanged)
    Q_PROPERTY(QString titleLine READ titleLine NOTIFY subjectChanged)
    Q_PROPERTY(QString clockLine READ clockLine NOTIFY clockChanged)
    Q_PROPERTY(QString paceText READ paceText NOTIFY clockChanged)
    Q_PROPERTY(bool paceBehind READ paceBehind NOTIFY clockChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit UTMEMockSessionScreenState(QObject *parent = nullptr);
    ~UTMEMockSessionScreenState() override;

    QVariantMap planVariant() const { return m_plan.toVariant(); }
    void setPlan(const QVariantMap &plan);
    void setPlan(const MockPlan &plan);
    const MockPlan &plan() const { return m_plan; }
    int currentIndex() const { return m_currentIndex; }
    int globalRemaining() const { return int(m_globalRemaining); }
    bool loading() const { return m_loading; }
    PaperRef paper() const { return PaperRef(m_paper); }
    int currentMinutes() const;
    QString titleLine() const;
    QString clockLine() const;
    QString error() const { return m_error; }
    const QVariantList &results() const { return m_results; }

    // Seconds of slack against the plan: what the finished subjects saved or
    // overran, and any overrun of the current one. Negative means behind.
    qint64 paceSeconds() const;
    QString paceText() const;
    bool paceBehind() const { return paceSeconds() <= -60; }

    // Shuffled, cut to the limit (when it is above 0 and below the count) and
    // renumbered 1..n.
    static Paper preparePaper(Paper paper, std::optional<int> questionLimit, std::mt19937 &random);

    // Opening: the clock, then the first subject's paper.
    Q_INVOKABLE void start();
    Q_INVOKABLE void tick();
    void setTimerEnabled(bool enabled) { m_timerEnabled = enabled; }
    QCoro::Task<void> loadSubjectPaper();
    // The paper's images into the asset store, as the exam loader does; a
    // failure leaves the subject without them.
    static QCoro::Task<void> loadAssets(qint64 paperId);
    QCoro::Task<void> onSubjectCompleted(AnswerMap answers, std::optional<qint64> attemptId);
    void finishMockSession();
    // The exam screen shown for the current subject hands its finish here.
    Q_INVOKABLE void attachExam(QObject *examState);
    Q_INVOKABLE void quitToDashboard(const QString &examBody);
    Q_INVOKABLE void closeError();
    // Screen closing: the clock stops and nothing more happens.
    Q_INVOKABLE void detach();

signals:
    void planChanged();
    void subjectChanged();
    void clockChanged();
    void errorChanged();

private:
    void startGlobalTimer();

    MockPlan m_plan;
    int m_currentIndex = 0;
    qint64 m_globalRemaining = 0;
    qint64 m_subjectStartRemaining = 0;
    QTimer m_globalTimer;
    QElapsedTimer m_globalClock;
    qint64 m_globalBase = 0;
    qint64 m_manualTicks = 0;
    bool m_timerEnabled = true;
    bool m_started = false;
    bool m_finished = false;
    bool m_shown = true;
    PaperPtr m_paper;
    bool m_loading = true;
    QVariantList m_results;
    QString m_error;
    std::mt19937 m_random{std::random_device{}()};
};

} // namespace zorvane
