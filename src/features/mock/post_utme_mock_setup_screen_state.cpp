/*
 * Prepares a Post-UTME mock from a university's pattern and the service's subject list. initData
 * stores the pattern first and the subjects second, because applySubjects preselects what the
 * pattern names. Both that step and tapChip give a newly selected subject its minutes and question
 * count through applyDefaults.
 */
#include "post_utme_mock_setup_screen_state.h"
#include "core/errors/log.h"

#include "core/errors/errors.h"
#include "core/services/api_service.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>

namespace zorvane {

namespace {
// More questions than any paper holds: a count past it is not a count.
constexpr qint64 kMaxQuestions = 1000;
}

QString PostUTMEMockSetupScreenState::formattedExamBody() const
{
    // "Some State" becomes "POST_UTME_SOME_STATE".
    return QStringLiteral("POST_UTME_") + m_university.toUpper().replace(QLatin1Char(' '), QLatin1Char('_'));
}

const Json &PostUTMEMockSetupScreenState::count() const
{
    // Static, so the reference returned outlives the call; its null value stands for a pattern
    // without usable counts.
    static const Json none;
    if (!m_pattern)
        return none;
    const Json &c = json::at(*m_pattern, "count");
    return c.is_object() ? c : none;
}

QString PostUTMEMockSetupScreenState::totalTimeText() const
{
    // Without a pattern count() returns its null value, so the text falls through to "--".
    const Json &duration = m_pattern ? json::at(*m_pattern, "duration_minutes") : count();
    return QStringLiteral("Total Time: ")
           + (duration.is_null() ? QStringLiteral("--") : QString::fromStdString(json::textForm(duration)))
           + QStringLiteral(" Mins");
}

QString PostUTMEMockSetupScreenState::guidanceText() const
{
    if (!m_pattern)
        return QStringLiteral("Loading exam patterns...");
    const Json &p = *m_pattern;
    const QString name = QString::fromStdString(json::readText(p, "full_name", m_university.toStdString()));
    const QString duration = QString::fromStdString(json::readText(p, "duration_minutes", "--"));
    const QString total = QString::fromStdString(json::readText(count(), "total", "specified"));
    const QString logic = QString::fromStdString(json::readText(p, "logic"));
    // The pattern's logic picks the sentence; a missing or unfamiliar value gets the general one
    // at the end.
    if (logic == QStringLiteral("jamb_matched"))
        return name + QStringLiteral(" requires your JAMB subject combination. Please select 4 subjects. The full exam is ")
               + total + QStringLiteral(" questions in ") + duration + QStringLiteral(" minutes.");
    if (logic == QStringLiteral("fixed_subjects"))
        return name + QStringLiteral(" uses a fixed subject pattern. We have pre-selected the ") + total
               + QStringLiteral(" questions for you. Total time: ") + duration + QStringLiteral(" mins.");
    return QStringLiteral("Follow the ") + name + QStringLiteral(" exam pattern by selecting your subjects below.");
}

std::optional<int> PostUTMEMockSetupScreenState::questionCountOf(const QString &subject) const
{
    // An empty result means no count was set, which a count of 0 would not tell.
    auto it = m_questionCounts.constFind(subject);
    return it == m_questionCounts.cend() ? std::nullopt : std::optional<int>(*it);
}

void PostUTMEMockSetupScreenState::load()
{
    initData();
}

QCoro::Task<void> PostUTMEMockSetupScreenState::initData()
{
    // The screen may be destroyed while a request is out, so members are touched after a wait only
    // once this is checked.
    QPointer<PostUTMEMockSetupScreenState> guard(this);
    try {
        const Json patterns = co_await ApiService::fetchPostUtmePatterns();
        if (!guard)
            co_return;
        const Json &entry = json::at(patterns, m_university.toStdString());
        // A copy, since entry points into the local patterns. It is published before the subjects
        // are asked for, so the guidance can show early.
        m_pattern = entry.is_object() ? std::optional<Json>(entry) : std::nullopt;
        const QString examBody = formattedExamBody();
        emit changed();
        QStringList fetched;
        try {
            fetched = co_await ApiService::fetchSubjects(examBody);
        } catch (const std::exception &) {
            if (guard) {
                m_subjectsFailed = true;
                m_loading = false;
                emit guard->changed();
            }
            // Passed on so that the outer handler logs it; the failure is already on screen.
            throw;
        }
        if (!guard)
            co_return;
        applySubjects(fetched);
    } catch (const std::exception &e) {
        qCWarning(log::ui).noquote() << QStringLiteral("Setup error: ") + displayText(e);
    }
}

void PostUTMEMockSetupScreenState::applySubjects(QStringList fetched)
{
    m_subjects = fetched;
    // Only m_subjects is sorted, with capitals before small letters. The list in fetched keeps the
    // service's order, which the preselection below follows.
    std::sort(m_subjects.begin(), m_subjects.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    m_loading = false;
    m_subjectsFailed = false;
    const Json *subjects = m_pattern ? &json::at(*m_pattern, "subjects") : nullptr;
    if (subjects && subjects->is_array()) {
        for (const QString &s : fetched) {
            // Trimmed and lower-cased on both sides, so " english " in the pattern selects the
            // service's "English" under the service's spelling.
            const QString mine = s.trimmed().toLower();
            for (const Json &named : *subjects) {
                if (QString::fromStdString(json::textForm(named)).trimmed().toLower() == mine) {
                    // A subject already selected keeps its present minutes and count when the list
                    // arrives again.
                    if (!m_selected.contains(s)) {
                        m_selected.append(s);
                        applyDefaults(s);
                    }
                    break;
                }
            }
        }
    }
    emit changed();
}

// A subject's own count is used when it fits, otherwise a quarter of the total: a total of 100 in
// 60 minutes gives 25 questions and 15 minutes. Division drops the remainder, so a total of 50
// gives 12. Values already set for the subject are overwritten.
void PostUTMEMockSetupScreenState::applyDefaults(const QString &subject)
{
    if (!m_pattern) {
        m_minutes.insert(subject, 15);
        m_questionCounts.insert(subject, 15);
        return;
    }
    const Json &c = count();
    const std::optional<qint64> own = json::intOf(json::at(c, subject.toStdString()));
    // Counts and minutes from the pattern are bounded before they size a sitting.
    const bool ownFits = own && *own >= 0 && *own <= kMaxQuestions;
    m_questionCounts.insert(subject, ownFits ? int(*own) : int(json::readIntIn(json::at(c, "total"), 0, 4 * kMaxQuestions, 60) / 4));
    m_minutes.insert(subject, int(json::readIntIn(json::at(*m_pattern, "duration_minutes"), 0, 24 * 60, 60) / 4));
}

void PostUTMEMockSetupScreenState::tapChip(const QString &subject)
{
    if (m_selected.contains(subject)) {
        deselect(subject);
    } else {
        m_selected.append(subject);
        applyDefaults(subject);
    }
    emit changed();
}

// Unlike applyDefaults, this does not fall back to a quarter of the total: a count that is
// missing, negative or above kMaxQuestions sets no limit.
std::optional<int> PostUTMEMockSetupScreenState::questionLimitFor(const QString &subject) const
{
    const std::optional<qint64> own = json::intOf(json::at(count(), subject.toStdString()));
    return own && *own >= 0 && *own <= kMaxQuestions ? std::optional<int>(int(*own)) : std::nullopt;
}

void PostUTMEMockSetupScreenState::addCardValues(const QString &subject, QVariantMap &card) const
{
    // A subject without a count shows 0.
    card[QStringLiteral("questions")] = questionCountOf(subject).value_or(0);
}

} // namespace zorvane
