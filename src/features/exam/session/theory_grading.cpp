/*
 * Keeps one entry per answer key and moves it from grading to graded or failed as the service
 * replies. grade() records the answer and a ticket, then starts gradeTask(), which writes its
 * outcome into the same entry. answerChanged() compares later edits with the text that was sent,
 * and grades() flattens the entries for QML.
 */
#include "theory_grading.h"

#include "core/errors/errors.h"
#include "core/services/api_service.h"

#include <QLocale>
#include <QPointer>

namespace zorvane {

TheoryGrading::TheoryGrading(QObject *parent) : QObject(parent) {}

// Four significant digits at most: 2.5 of 10 gives "2.5 / 10". The C locale keeps the decimal
// point whatever the device's language.
QString TheoryGrading::scoreText(double score, double maxScore)
{
    // Half marks show as 2.5, whole ones without a decimal point.
    const auto number = [](double v) { return QLocale::c().toString(v, 'g', 4); };
    return number(score) + QStringLiteral(" / ") + number(maxScore);
}

QVariantMap TheoryGrading::grades() const
{
    QVariantMap out;
    for (const auto &[key, e] : m_entries) {
        QVariantMap m;
        switch (e.status) {
        case Status::Grading:
            m[QStringLiteral("status")] = QStringLiteral("grading");
            break;
        case Status::Graded:
            m[QStringLiteral("status")] = QStringLiteral("graded");
            m[QStringLiteral("scoreText")] = scoreText(e.score, e.maxScore);
            m[QStringLiteral("feedback")] = e.feedback;
            break;
        case Status::Failed:
            m[QStringLiteral("status")] = QStringLiteral("failed");
            m[QStringLiteral("error")] = e.error;
            break;
        }
        m[QStringLiteral("stale")] = e.stale;
        out.insert(key, m);
    }
    return out;
}

const TheoryGrading::Entry *TheoryGrading::entry(const QString &key) const
{
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

bool TheoryGrading::grade(qint64 paperId, std::optional<qint64> attemptId, const QString &key, const QString &answer)
{
    if (answer.trimmed().isEmpty())
        return false;
    if (const Entry *e = entry(key); e && e->status == Status::Grading)
        return false;
    Entry &e = m_entries[key];
    // A fresh entry has status Grading, so the old score, error and stale mark go at once and a
    // second request for this key is refused.
    e = Entry{};
    e.sentText = answer;
    const quint64 ticket = ++m_nextTicket;
    m_tickets[key] = ticket;
    emit changed();
    gradeTask(paperId, attemptId, key, answer, ticket);
    return true;
}

void TheoryGrading::answerChanged(const QString &key, const QString &text)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    // Compared with the sent text, not the previous edit: typing the original answer back clears
    // the mark.
    const bool stale = text != it->second.sentText;
    if (stale == it->second.stale)
        return;
    it->second.stale = stale;
    emit changed();
}

QCoro::Task<void> TheoryGrading::gradeTask(qint64 paperId, std::optional<qint64> attemptId, QString key,
                                           QString answer, quint64 ticket)
{
    // The object may be destroyed during the wait, so the guard is tested before any member is
    // touched.
    QPointer<TheoryGrading> guard(this);
    std::optional<TheoryGrade> grade;
    QString error;
    try {
        grade = co_await ApiService::gradeTheoryAnswer(paperId, attemptId, key, answer);
    } catch (const std::exception &e) {
        error = displayText(e);
    }
    if (!guard || m_tickets[key] != ticket)
        co_return;
    // The stale mark is left alone, so an edit made during the wait still shows beside the grade.
    Entry &e = m_entries[key];
    if (grade) {
        e.status = Status::Graded;
        e.score = grade->score;
        e.maxScore = grade->maxScore;
        e.feedback = grade->feedback;
    } else {
        e.status = Status::Failed;
        e.error = error;
    }
    emit changed();
}

} // namespace zorvane
