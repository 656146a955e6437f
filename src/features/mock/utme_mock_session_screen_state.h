#pragma once

#include "core/json/json_text.h"
#include "core/models/answers.h"
#include "core/models/paper.h"
#include "core/models/paper_ref.h"
#include "core/session/mock_run_store.h"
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
// exam screen, under one cumulative clock that runs while a subject's
// questions are on screen. The run is saved on every change and resumes after
// the window is closed, a crash or a kill.
class UTMEMockSessionScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap plan READ planVariant WRITE setPlan NOTIFY planChanged)
    // Opened to go on with the student's saved run rather than a new plan.
    Q_PROPERTY(bool resume READ resume WRITE setResume NOTIFY planChanged)
    // The run's identity, which each subject's saved exam is kept under.
    Q_PROPERTY(QString runId READ runId NOTIFY planChanged)
    // The current subject's whole allowance: its minutes, or what is left of
    // the cumulative clock when that is less.
    Q_PROPERTY(int currentSecondsAllowed READ currentSecondsAllowed NOTIFY subjectChanged)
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
    bool resume() const { return m_resume; }
    void setResume(bool resume);
    QString runId() const { return m_runId; }
    int currentSecondsAllowed() const;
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
    // The paper's questions in ORDER (the paper's own numbers), renumbered
    // 1..n as when they were first drawn; none when one of them is gone.
    static std::optional<Paper> arrangePaper(const Paper &paper, const QList<qint64> &order);
    // The paper's own numbers of the questions as presented.
    static QList<qint64> orderOf(const Paper &prepared);

    // Opening: a new run, or the saved one with resume; then its subject's paper.
    Q_INVOKABLE void start();
    Q_INVOKABLE void tick();
    void setTimerEnabled(bool enabled) { m_timerEnabled = enabled; }
    QCoro::Task<void> loadSubjectPaper();
    // The paper's images into the asset store, as the exam loader does; a
    // failure leaves the subject without them.
    static QCoro::Task<void> loadAssets(qint64 paperId);
    QCoro::Task<void> onSubjectCompleted(AnswerMap answers, std::optional<qint64> attemptId);
    // Inside the store transaction of the subject's submission: its result
    // and history entry, and the run moved on (or removed when it ends).
    void recordSubject(const AnswerMap &answers, std::optional<qint64> attemptId);
    void finishMockSession();
    // The exam screen shown for the current subject hands its finish here.
    Q_INVOKABLE void attachExam(QObject *examState);
    // The back arrow: the exam's exit warning when a subject is on screen,
    // otherwise the run ends with what was submitted.
    Q_INVOKABLE void leave();
    // QUIT after the warning, or the cumulative clock at 0:00: the subject on
    // screen is submitted as it stands, and the report shows every subject sat.
    Q_INVOKABLE void endRun();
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
    void pauseGlobalClock();
    QCoro::Task<void> resumeRun();
    // The run as it stands, to the store; a failure is logged and tried again at the next change.
    void saveRun();
    MockRun runNow() const;
    Json planJson() const;
    // A subject result for the report, from what was stored of it.
    QCoro::Task<QVariantMap> resultFromStore(Json stored);
    Json resultOf(const Paper &paper, const AnswerMap &answers, std::optional<qint64> attemptId) const;
    QString sittingIdNow() const;
    std::optional<qint64> numericUser() const;

    MockPlan m_plan;
    bool m_resume = false;
    QString m_runId;
    QString m_user;
    Json m_current = nullptr;          // the subject being sat, as stored
    Json m_storedResults = Json::array();
    QPointer<ExamScreenState> m_exam;
    bool m_ending = false;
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
