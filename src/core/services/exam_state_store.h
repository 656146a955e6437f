#pragma once

#include "core/json/json_text.h"
#include "core/json/ordered_map.h"

#include <QHashFunctions>
#include <QString>
#include <optional>
#include <set>
#include <vector>

namespace zorvane {

using AnswerMap = OrderedMap<qint64, QString>;
using TheoryAnswerMap = OrderedMap<QString, QString>;

// The ways a paper is sat. Each keeps its own saved exam: a revision is a subset
// of the paper, a mock a shuffled and renumbered copy, so their answers mean
// nothing on the full paper and must never be restored onto it.
enum class SittingKind { Practice, Mock, Revision };

// Whose sitting of which paper, and how it is sat: the sitting's identity.
struct ExamScope
{
    QString user;                 // the student's id in decimal, "guest" while unknown
    SittingKind kind = SittingKind::Practice;
    qint64 paperId = 0;
    // What makes one sitting of its kind another's stranger: a mock run's id, a
    // revision's topic and question set. Empty for practice, which is the paper
    // itself in its own order.
    QString run;
};

// One exam in progress as it is saved.
struct SavedExam
{
    int currentIndex = 0;
    std::optional<qint64> remainingSeconds; // none: the full allowance
    AnswerMap answers;
    std::optional<qint64> attemptId;
    TheoryAnswerMap theoryAnswers;
    std::set<qint64> flagged; // question numbers marked for review
    std::map<qint64, qint64> secondsSpent; // by question number
    // The questions as presented (numbers and the paper's own numbers, in
    // order): answers saved on one order mean nothing on another.
    QString fingerprint;
};

// The exam in progress of each student, sitting kind and paper, so that an exam
// left by quitting, closing the app or a crash resumes where it was. Every save
// is durable when it returns; every operation throws StoreError when the store
// cannot do it.
class ExamStateStore
{
public:
    static QString key(const ExamScope &scope);
    // Where earlier versions kept one exam per paper for everyone.
    static QString legacyKey(qint64 paperId);
    static QString kindName(SittingKind kind);

    static void save(const ExamScope &scope, const SavedExam &exam);
    // The saved exam, or none when there is none. An entry that is not a saved
    // exam at all (damaged text) reads as none with a logged line; a store
    // that cannot be read throws, so the caller never mistakes it for "none".
    // Given the FINGERPRINT of the questions as presented now, an entry saved
    // on other questions, or (outside practice) on questions it cannot name,
    // is removed instead of returned.
    static std::optional<SavedExam> restore(const ExamScope &scope,
                                            const std::optional<QString> &fingerprint = std::nullopt);
    static void clear(const ExamScope &scope);

    // Of the question records as presented: each one's number and the paper's
    // own number, in order.
    static QString fingerprintOf(const std::vector<Json> &questions);

    static QByteArray encode(const SavedExam &exam);
    static std::optional<SavedExam> decode(const QString &text);
};

} // namespace zorvane
