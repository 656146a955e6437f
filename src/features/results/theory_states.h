/*
 * Declares the totals of a graded theory paper and four QObject states that QML reads through
 * properties. Within each state one changed signal serves all its properties, so members are
 * updated together and then announced once. The theory states take their inputs first and then
 * need start(), as their setters don't fetch. The revision and drill states derive their output
 * again on each setter call, with static helpers holding the matching and comparing rules apart
 * from any object.
 */
#pragma once

#include "core/models/paper_ref.h"
#include "core/models/answers.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// Any value's text form as a decimal number; 0 when absent, null or unreadable.
double toDouble(const Json &value);

// Plain values filled by of(); the default one, all zero, stands for a paper without grading.
struct TheorySummary
{
    double total = 0;
    double maximum = 0;
    // On a scale where 100 is full marks, not a fraction; stays 0 without a positive maximum.
    double percent = 0;
    // Number of rows summed, which graded() tests.
    int parts = 0;
    QString scoreLine() const;   // "13.5 / 20.0"
    QString percentLine() const; // "67.5%"
    QString partsLine() const;   // "Checked parts: 3"
    static TheorySummary of(const std::vector<Json> &rows);
};

// The graded parts of a theory paper and the student's own answers.
class TheoryResultScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvane::PaperRef paper READ paper WRITE setPaper NOTIFY changed)
    Q_PROPERTY(QVariantList theoryAnswers READ theoryAnswers WRITE setTheoryAnswers NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool graded READ graded NOTIFY changed)
    Q_PROPERTY(QString scoreLine READ scoreLine NOTIFY changed)
    Q_PROPERTY(QString percentLine READ percentLine NOTIFY changed)
    Q_PROPERTY(QString partsLine READ partsLine NOTIFY changed)
    // One map per answer: key, text, in the map's order.
    Q_PROPERTY(QVariantList answerCards READ answerCards NOTIFY changed)

public:
    explicit TheoryResultScreenState(QObject *parent = nullptr) : QObject(parent) {}
    PaperRef paper() const { return m_paper; }
    // Emits even for an unchanged value and doesn't fetch. load() reads the id when it begins, so
    // the paper must be set before start().
    void setPaper(const PaperRef &p) { m_paper = p; emit changed(); }
    QVariantList theoryAnswers() const { return m_answers; }
    void setTheoryAnswers(const QVariantList &a) { m_answers = a; emit changed(); }
    bool loading() const { return m_loading; }
    // Depends on the row count rather than the score, so a paper graded with 0 marks still counts
    // as graded.
    bool graded() const { return m_summary.parts > 0; }
    QString scoreLine() const { return m_summary.scoreLine(); }
    QString percentLine() const { return m_summary.percentLine(); }
    QString partsLine() const { return m_summary.partsLine(); }
    QVariantList answerCards() const;

    // Loads on the first call and ignores later ones, even after a failed load.
    Q_INVOKABLE void start();
    QCoro::Task<void> load();
    Q_INVOKABLE void openModelAnswers() const;

signals:
    void changed();

private:
    PaperRef m_paper;
    QVariantList m_answers;
    bool m_loading = false;
    bool m_started = false;
    TheorySummary m_summary;
};

// The service's model answers beside the student's own.
class TheoryModelAnswersScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvane::PaperRef paper READ paper WRITE setPaper NOTIFY changed)
    Q_PROPERTY(QVariantList theoryAnswers READ theoryAnswers WRITE setTheoryAnswers NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // One map per entry: title, yourAnswer ("" for none), modelAnswer, steps, mistakes.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)

public:
    explicit TheoryModelAnswersScreenState(QObject *parent = nullptr) : QObject(parent) {}
    PaperRef paper() const { return m_paper; }
    void setPaper(const PaperRef &p) { m_paper = p; emit changed(); }
    QVariantList theoryAnswers() const { return m_answers; }
    void setTheoryAnswers(const QVariantList &a) { m_answers = a; emit changed(); }
    bool loading() const { return m_loading; }
    // Empty until a load fails, and empty again after one that succeeds.
    QString error() const { return m_error; }
    QVariantList cards() const;

    static QString modelAnswerText(const Json &entry);
    static QStringList listLines(const Json &value);

    Q_INVOKABLE void start();
    // Fetches on each direct call, past the latch in start(). It isn't invokable, so QML goes
    // through start().
    QCoro::Task<void> load();

signals:
    void changed();

private:
    PaperRef m_paper;
    QVariantList m_answers;
    bool m_loading = false;
    bool m_started = false;
    QString m_error;
    // The response as received. cards() builds from it on each read, so a change to the student's
    // answers shows without a new fetch.
    Json m_body;
};

// The questions of one topic as a fresh timed paper.
class RevisionLoaderScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvane::PaperRef paper READ paper WRITE setPaper NOTIFY changed)
    Q_PROPERTY(QString topic READ topic WRITE setTopic NOTIFY changed)
    Q_PROPERTY(bool hasMatches READ hasMatches NOTIFY changed)
    Q_PROPERTY(zorvane::PaperRef revisionPaper READ revisionPaper NOTIFY changed)

public:
    explicit RevisionLoaderScreenState(QObject *parent = nullptr) : QObject(parent) {}
    PaperRef paper() const { return m_paper; }
    void setPaper(const PaperRef &p);
    QString topic() const { return m_topic; }
    void setTopic(const QString &t);
    // Follows from m_revision, which is valid only when build() found at least one question.
    bool hasMatches() const { return m_revision.valid(); }
    PaperRef revisionPaper() const { return m_revision; }

    static bool matches(const Json &record, const QString &topic);
    static qint64 durationFor(int questions);
    // Nothing when no question matches.
    static std::optional<Paper> build(const Paper &paper, const QString &topic);

signals:
    void changed();

private:
    // Must follow any change to m_paper or m_topic, or m_revision would belong to the old inputs.
    void rebuild();
    PaperRef m_paper;
    QString m_topic;
    PaperRef m_revision;
};

// The wrong and unanswered questions again, untimed and unscored.
class WeakTopicDrillScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvane::PaperRef paper READ paper WRITE setPaper NOTIFY changed)
    Q_PROPERTY(QVariantList answers READ answers WRITE setAnswers NOTIFY changed)
    Q_PROPERTY(int weakCount READ weakCount NOTIFY changed)
    Q_PROPERTY(int drillIndex READ drillIndex NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantMap currentQuestion READ currentQuestion NOTIFY changed)
    Q_PROPERTY(QString selected READ selected NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)

public:
    explicit WeakTopicDrillScreenState(QObject *parent = nullptr) : QObject(parent) {}
    PaperRef paper() const { return m_paper; }
    void setPaper(const PaperRef &p);
    QVariantList answers() const { return m_answersView; }
    void setAnswers(const QVariantList &a);
    int weakCount() const { return int(m_weak.size()); }
    int drillIndex() const { return m_index; }
    QString title() const;
    QVariantMap currentQuestion() const;
    QString selected() const;
    QString buttonText() const;
    // Refers to the member itself, whose contents the next setPaper() or setAnswers() replaces.
    const std::vector<Json> &weakQuestions() const { return m_weak; }

    static std::vector<Json> weakQuestionsOf(const Paper &paper, const AnswerMap &answers);
    static QString drillTitle(const Json &record);

    // Records the letter for the current question in m_drillAnswers; the answers property stays as
    // it was.
    Q_INVOKABLE void choose(const QString &letter);
    // NEXT, or FINISH DRILL on the last question.
    Q_INVOKABLE void advance();
    // True means that a left or right arrow changed the position; false leaves the key to the
    // caller.
    Q_INVOKABLE bool handleKey(int key);

signals:
    void changed();

private:
    void rebuild();
    PaperRef m_paper;
    // The list as it was set, handed back by answers(); m_answers is the lookup form of the same
    // data.
    QVariantList m_answersView;
    AnswerMap m_answers;
    std::vector<Json> m_weak;
    // Zero-based, and below the size of m_weak whenever that is not empty.
    int m_index = 0;
    // Choices made within the drill, kept apart from m_answers so that they can't alter which
    // questions are weak.
    AnswerMap m_drillAnswers;
};

} // namespace zorvane
