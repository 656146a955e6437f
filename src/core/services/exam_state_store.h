#pragma once

#include "core/json/json_text.h"
#include "core/json/ordered_map.h"

#include <QHashFunctions>
#include <QString>
#include <optional>
#include <set>

namespace zorvane {

using AnswerMap = OrderedMap<qint64, QString>;
using TheoryAnswerMap = OrderedMap<QString, QString>;

// The ways a paper is sat. Each keeps its own saved exam: a revision is a subset
// of the paper, a mock a shuffled and renumbered copy, so their answers mean
// nothing on the full paper and must never be restored onto it.
enum class SittingKind { Practice, Mock, Revision };

// Whose sitting of which paper, and how it is sat.
struct ExamScope
{
    QString user;                 // the student's id in decimal, "guest" while unknown
    SittingKind kind = SittingKind::Practice;
    qint64 paperId = 0;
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
    // exam at all (damaged text) reads as none with a line on stderr; a store
    // that cannot be read throws, so the caller never mistakes it for "none".
    static std::optional<SavedExam> restore(const ExamScope &scope);
    static void clear(const ExamScope &scope);

    static QByteArray encode(const SavedExam &exam);
    static std::optional<SavedExam> decode(const QString &text);
};

} // namespace zorvane
