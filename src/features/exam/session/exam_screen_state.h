#pragma once

#include "core/models/exam_info.h"
#include "core/models/paper_ref.h"
#include "core/models/answer_sheet.h"
#include "core/services/exam_state_store.h"
#include "features/exam/session/theory_grading.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace zorvane {

// The timed test: one question at a time, the answer map, the countdown, the
// palette, the exit warning, saving on every change and submission.
class ExamScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvane::PaperRef paper READ paper WRITE setPaper NOTIFY paperChanged)
    Q_PROPERTY(bool mockMode READ mockMode WRITE setMockMode NOTIFY paperChanged)
    Q_PROPERTY(int minutes READ minutes WRITE setMinutes NOTIFY paperChanged) // 0: the paper's own allowance
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY paperChanged)
    // "practice", "mock" or "revision": each keeps its own saved exam.
    Q_PROPERTY(QString sitting READ sitting WRITE setSitting NOTIFY paperChanged)
    // Which one of its kind: a mock run's id, a revision's topic. Two runs
    // of one paper never share a saved exam.
    Q_PROPERTY(QString run READ run WRITE setRun NOTIFY paperChanged)
    // The whole allowance in seconds, when the holder sets it (a mock's
    // subject never outlasts what is left of the run); 0: from the minutes.
    Q_PROPERTY(int secondsAllowed READ secondsAllowed WRITE setSecondsAllowed NOTIFY paperChanged)
    // The option letters the card draws for the question on screen; only these keys choose.
    Q_PROPERTY(QStringList shownOptionKeys READ shownOptionKeys WRITE setShownOptionKeys NOTIFY shownOptionKeysChanged)
    Q_PROPERTY(bool hasQuestions READ hasQuestions NOTIFY paperChanged)
    Q_PROPERTY(bool isTheoryPaper READ isTheoryPaper NOTIFY paperChanged)
    Q_PROPERTY(int questionCount READ questionCount NOTIFY paperChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentChanged)
    Q_PROPERTY(QVariantMap currentQuestion READ currentQuestion NOTIFY currentChanged)
    Q_PROPERTY(QString selectedLetter READ selectedLetter NOTIFY answersChanged)
    // Each theory answer's text by its key, for the fields: bound, so a restore
    // or a resume shows what is saved.
    Q_PROPERTY(QVariantMap theoryTexts READ theoryTexts NOTIFY answersChanged)
    Q_PROPERTY(QStringList currentTheoryKeys READ currentTheoryKeys NOTIFY currentChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY currentChanged)
    Q_PROPERTY(bool isLastQuestion READ isLastQuestion NOTIFY currentChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY currentChanged)
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY headerChanged)
    Q_PROPERTY(int remainingSeconds READ remainingSeconds NOTIFY clockChanged)
    Q_PROPERTY(QString timerText READ timerText NOTIFY clockChanged)
    Q_PROPERTY(bool timerWarning READ timerWarning NOTIFY clockChanged)
    // "Hide timer": the countdown stays out of sight until its last five
    // minutes, for students whom a running clock unsettles. Kept for later exams.
    Q_PROPERTY(bool timerHidden READ timerHidden WRITE setTimerHidden NOTIFY clockChanged)
    Q_PROPERTY(bool timerShown READ timerShown NOTIFY clockChanged)
    // The on-screen calculator floats over the exam while this is set.
    Q_PROPERTY(bool calculatorOpen READ calculatorOpen WRITE setCalculatorOpen NOTIFY calculatorOpenChanged)
    Q_PROPERTY(bool running READ running NOTIFY clockChanged)
    Q_PROPERTY(QVariantList palette READ palette NOTIFY answersChanged)
    Q_PROPERTY(int answeredCount READ answeredCount NOTIFY answersChanged)
    // The question on screen is marked for review; and how many are.
    Q_PROPERTY(bool currentFlagged READ currentFlagged NOTIFY answersChanged)
    Q_PROPERTY(int flaggedCount READ flaggedCount NOTIFY answersChanged)
    Q_PROPERTY(int unansweredCount READ unansweredCount NOTIFY answersChanged)
    Q_PROPERTY(Dialog dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(QString exitText READ exitText NOTIFY paperChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY dialogChanged)
    // Why the answers are not reaching the device's store; empty while they are.
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
    // "Grade with AI" under each theory answer, and what the service gave back.
    Q_PROPERTY(zorvane::TheoryGrading *theoryGrading READ theoryGrading CONSTANT)

public:
    // ReviewSummary: what is answered, unanswered and flagged, with a way to
    // any question, before an objective paper is submitted by FINISH or S.
    enum Dialog { NoDialog, ExitWarning, IncompleteExam, FinishTheory, ReviewSummary };
    Q_ENUM(Dialog)

    explicit ExamScreenState(QObject *parent = nullptr);
    ~ExamScreenState() override;

    PaperRef paper() const { return m_paper; }
    void setPaper(const PaperRef &paper);
    bool mockMode() const { return m_mockMode; }
    void setMockMode(bool on);
    int minutes() const { return m_minutes.value_or(0); }
    void setMinutes(int minutes);
    bool embedded() const { return m_embedded; }
    void setEmbedded(bool on);
    QString sitting() const { return ExamStateStore::kindName(m_sitting); }
    void setSitting(const QString &kind);
    SittingKind sittingKind() const { return m_sitting; }
    QString run() const { return m_run; }
    void setRun(const QString &run);
    int secondsAllowed() const { return int(m_secondsAllowed); }
    void setSecondsAllowed(int seconds);
    // Of the questions as presented, for the saved exam.
    QString fingerprint() const { return m_fingerprint; }
    // The id this sitting's history entry carries; a holder that writes the
    // entry itself (a mock run) gives its own, otherwise one is made at the end.
    QString sittingId() const { return m_sittingId; }
    void setSittingId(const QString &id) { m_sittingId = id; }
    QStringList shownOptionKeys() const { return m_shownOptionKeys; }
    void setShownOptionKeys(const QStringList &keys);
    QString saveError() const { return m_saveError; }
    // Whose saved exam this screen reads and writes.
    ExamScope scope();

    bool hasQuestions() const;
    bool isTheoryPaper() const;
    static bool isTheoryPaperType(const std::optional<QString> &paperType);
    int questionCount() const;
    int currentIndex() const { return m_currentIndex; }
    QVariantMap currentQuestion() const;
    QString selectedLetter() const;
    QVariantMap theoryTexts() const;
    QStringList currentTheoryKeys() const;
    bool canGoBack() const { return m_currentIndex > 0; }
    bool isLastQuestion() const { return m_currentIndex >= questionCount() - 1; }
    qreal progress() const;
    QString headerLine() const;
    int remainingSeconds() const { return int(m_remainingSeconds); }
    QString timerText() const { return clockText(m_remainingSeconds); }
    bool timerWarning() const { return m_remainingSeconds < 300; }
    bool timerHidden() const { return m_timerHidden; }
    void setTimerHidden(bool hidden);
    bool timerShown() const { return !m_timerHidden || timerWarning(); }
    bool calculatorOpen() const { return m_calculatorOpen; }
    void setCalculatorOpen(bool open);
    qint64 timeSpentSeconds() const;
    bool running() const { return m_timer.isActive(); }
    // The countdown is counting (or has reached 0:00 with the questions still
    // on screen): what a mock's cumulative clock runs beside.
    bool clockLive() const { return m_clock.isValid() && !m_submitting; }
    QVariantList palette() const;
    int answeredCount() const;
    bool currentFlagged() const;
    int flaggedCount() const;
    int unansweredCount() const { return questionCount() - answeredCount(); }
    const std::set<qint64> &flagged() const { return m_sheet.flagged; }
    const std::map<qint64, qint64> &secondsSpent() const { return m_sheet.secondsSpent; }
    Dialog dialog() const { return m_dialog; }
    QString exitText() const;
    bool submitting() const { return m_submitting; }

    const AnswerMap &answers() const { return m_sheet.objective; }
    const TheoryAnswerMap &theoryAnswers() const { return m_sheet.theory; }
    std::optional<qint64> attemptId() const { return m_attemptId; }
    qint64 allowanceSeconds() const;

    static QStringList theoryKeysForQuestion(const Json &question);
    bool hasUnansweredQuestions() const;

    // The answer map under the paper's own question numbers, as the service
    // scores it (a mock's copy is renumbered; a revision is a subset).
    AnswerMap serviceAnswers() const;
    // The paper's own numbers of the questions presented, when they are not the
    // whole paper as the service has it.
    std::optional<QList<qint64>> presentedQuestionNumbers() const;
    // The option letters a key may choose on the question on screen.
    QStringList chooseableKeys() const;

    // The embedding mock session takes the finished exam instead of a result screen.
    using Completion = std::function<QCoro::Task<void>(AnswerMap answers, std::optional<qint64> attemptId)>;
    void setOnCompleted(Completion onCompleted) { m_onCompleted = std::move(onCompleted); }
    // Runs inside the store transaction that keeps the finished sitting for the
    // service and removes its saved exam, so what the holder records of the end
    // (a mock's result and history entry) is kept with it or not at all. It may
    // throw to undo all of it.
    using CommitHook = std::function<void(const AnswerMap &answers, std::optional<qint64> attemptId)>;
    void setCommitHook(CommitHook hook) { m_commitHook = std::move(hook); }
    // Submits the answers as they stand, unanswered questions and all, with no
    // dialog: time up on a mock's cumulative clock, or the student ending the run.
    Q_INVOKABLE void submitAsItStands();

    // Restore, start the attempt, then run the countdown. The view calls it once.
    Q_INVOKABLE void start();
    QCoro::Task<void> startTask();
    // The countdown's step, public so tests drive time themselves.
    Q_INVOKABLE void tick();
    void setTimerEnabled(bool enabled) { m_timerEnabled = enabled; }

    Q_INVOKABLE void choose(const QString &letter);
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void jumpTo(int index);
    Q_INVOKABLE void setTheoryAnswer(const QString &key, const QString &text);
    Q_INVOKABLE QString theoryAnswer(const QString &key) const;
    // Sends the part's answer as it stands for marking; false when there is
    // nothing to send or it is being marked already.
    Q_INVOKABLE bool gradeTheoryAnswer(const QString &key);
    TheoryGrading *theoryGrading() const { return m_theoryGrading; }
    // Marks the question on screen for review, or takes the mark off.
    Q_INVOKABLE void toggleFlag();

    Q_INVOKABLE void finish(); // time up
    // "FINISH" and S: the review summary on an objective paper, the theory
    // paper's own dialog on a theory one.
    Q_INVOKABLE void reviewBeforeSubmitting();
    // From the summary: to a question to look at again, or submit as it stands
    // (the summary has said what unanswered questions count for).
    Q_INVOKABLE void jumpFromSummary(int index);
    Q_INVOKABLE void submitFromSummary();
    QCoro::Task<void> submitExam();
    Q_INVOKABLE void submitAnyway();
    QCoro::Task<void> finalizeSubmission();
    Q_INVOKABLE void finishTheory();
    Q_INVOKABLE void closeDialog();
    Q_INVOKABLE void requestExit();
    QCoro::Task<void> showExitWarning();
    Q_INVOKABLE void quit();

    // CBT keys: A-E choose, N/Right next, P/Left previous, S shows the summary,
    // R flags the question for review, K opens or closes the calculator.
    // Nothing happens while a text field has focus. Gives whether it acted.
    Q_INVOKABLE bool handleKey(int key, bool textFieldFocused);

    // Screen closing: stop everything; nothing is saved at this moment.
    Q_INVOKABLE void detach();

signals:
    void paperChanged();
    void currentChanged();
    void answersChanged();
    void clockChanged();
    void headerChanged();
    void dialogChanged();
    void saveErrorChanged();
    void shownOptionKeysChanged();
    void calculatorOpenChanged();
    // With embedded set, the view's holder takes this instead of navigation.
    void quitRequested(const QString &examBody);

private:
    void persist();
    // Reads the saved exam; false when the store could not be read.
    bool restoreSaved();
    void applySaved(const SavedExam &saved, bool merge);
    void setSaveError(const QString &error);
    void updateClock();
    void stopClock();
    QCoro::Task<void> ensureAttemptStarted();
    void startTimer();
    void setDialog(Dialog d);
    QCoro::Task<void> handOff();
    // Both ways of submitting end here: the clock stops, the saved state goes,
    // the attempt is sent or kept for later, and the result is handed on.
    QCoro::Task<void> commitSubmission();
    void loadExamBody();
    const Json *question(int index) const;

    PaperRef m_paper;
    QString m_fingerprint;
    QString m_sittingId;
    QString m_run;
    qint64 m_secondsAllowed = 0;
    CommitHook m_commitHook;
    bool m_mockMode = false;
    std::optional<int> m_minutes;
    bool m_embedded = false;
    AnswerSheet m_sheet;
    std::optional<qint64> m_attemptId;
    TheoryGrading *m_theoryGrading = nullptr;
    std::optional<ExamBodyResponse> m_examBody;
    bool m_examBodyDone = false;
    qint64 m_remainingSeconds = 0;
    // The countdown reads a monotonic clock, so a busy interface thread that
    // drops ticks does not lengthen the exam. Without the timer (tests), each
    // tick() stands for one second.
    QElapsedTimer m_clock;
    qint64 m_clockBase = 0;
    qint64 m_manualTicks = 0;
    qint64 m_lastSaveSlot = -1;
    SittingKind m_sitting = SittingKind::Practice;
    std::optional<QString> m_scopeUser;
    QStringList m_shownOptionKeys;
    QString m_saveError;
    // The saved exam could not be read: nothing is written over it until it can.
    bool m_restoreBlocked = false;
    QString m_tokenDigest;
    int m_currentIndex = 0;
    QTimer m_timer;
    bool m_timerEnabled = true;
    bool m_timerHidden = false;
    bool m_calculatorOpen = false;
    bool m_started = false;
    bool m_submitting = false;
    bool m_shown = true;
    Dialog m_dialog = NoDialog;
    Completion m_onCompleted;
};

} // namespace zorvane
