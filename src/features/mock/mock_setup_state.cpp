/*
 * Keeps the chosen subjects in an ordered list, with minutes and papers in hashes keyed by
 * subject, and turns them into a MockPlan for the session. Subclasses decide the exam body, the
 * question limits and how many subjects are enough. Changes end in changed(), which refreshes
 * every bound property; select() and deselect() leave that signal to their caller.
 */
#include "mock_setup_state.h"

#include "core/session/mock_run_store.h"
#include "core/errors/log.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/errors/errors.h"

#include <QDebug>

namespace zorvane {

int MockSetupState::totalMinutes() const
{
    int total = 0;
    for (const QString &s : m_selected)
        total += m_minutes.value(s, 0);
    return total;
}

QVariantList MockSetupState::cards() const
{
    QVariantList out;
    for (const QString &s : m_selected) {
        const std::optional<ChosenPaper> paper = paperOf(s);
        QVariantMap card{{QStringLiteral("subject"), s},
                         {QStringLiteral("initial"), s.left(1)},
                         {QStringLiteral("minutes"), m_minutes.value(s, 0)},
                         {QStringLiteral("yearText"), paper ? QString::number(paper->year) : QStringLiteral("Select")}};
        // Called last, so a subclass can add its own values or replace the common ones.
        addCardValues(s, card);
        out << card;
    }
    return out;
}

// Stricter than buildPlan(), which insists only on a paper: the subject count and minutes above 0
// are checked here alone.
bool MockSetupState::canStart() const
{
    if (!enoughSubjects())
        return false;
    for (const QString &s : m_selected)
        if (m_minutes.value(s, 0) <= 0 || !m_papers.contains(s))
            return false;
    return true;
}

void MockSetupState::choosePaper(const QString &subject, qint64 paperId, qint64 year)
{
    // A paper is kept only for a chosen subject; choosing again replaces the earlier one.
    if (!m_selected.contains(subject))
        return;
    m_papers.insert(subject, ChosenPaper{paperId, year});
    emit changed();
}

std::optional<int> MockSetupState::minutesOf(const QString &subject) const
{
    auto it = m_minutes.constFind(subject);
    return it == m_minutes.cend() ? std::nullopt : std::optional<int>(*it);
}

std::optional<MockSetupState::ChosenPaper> MockSetupState::paperOf(const QString &subject) const
{
    auto it = m_papers.constFind(subject);
    return it == m_papers.cend() ? std::nullopt : std::optional<ChosenPaper>(*it);
}

MockPlan MockSetupState::buildPlan() const
{
    MockPlan plan;
    plan.examBody = planExamBody();
    for (const QString &s : m_selected) {
        const std::optional<ChosenPaper> paper = paperOf(s);
        if (!paper)
            throw AppError(QStringLiteral("No paper selected for ") + s);
        plan.subjects.push_back(MockSubjectPlan{s, m_minutes.value(s, 0), paper->id, questionLimitFor(s)});
    }
    return plan;
}

void MockSetupState::startMock()
{
    try {
        // The plan is built in full before navigation, so a subject without a paper leaves the
        // student on this page.
        const MockPlan plan = buildPlan();
        Navigator::instance()->push(routes::utmeMockSession, {{QStringLiteral("plan"), plan.toVariant()}});
    } catch (const std::exception &e) {
        qCWarning(log::ui).noquote() << QStringLiteral("Mock setup failed: ") + displayText(e);
    }
}

void MockSetupState::checkSavedRun()
{
    const QString title = MockRunStore::titleForCurrentUser();
    // An unchanged title sends no signal, so repeated calls as the page is shown do not rebuild
    // the cards.
    if (title == m_savedRunTitle)
        return;
    m_savedRunTitle = title;
    emit changed();
}

void MockSetupState::resumeMock()
{
    Navigator::instance()->push(routes::utmeMockSession, {{QStringLiteral("resume"), true}});
}

// Does not look for duplicates: a subject appended twice would get two cards and count its minutes
// twice in the total.
void MockSetupState::select(const QString &subject, int minutes)
{
    m_selected.append(subject);
    m_minutes.insert(subject, minutes);
}

void MockSetupState::deselect(const QString &subject)
{
    // All three containers are cleared together, so a subject chosen again later starts without
    // its old paper; forget() lets a subclass drop what it keeps for it.
    m_selected.removeAll(subject);
    m_minutes.remove(subject);
    m_papers.remove(subject);
    forget(subject);
}

void MockSetupState::adjust(const QString &subject, int delta)
{
    auto it = m_minutes.find(subject);
    if (it == m_minutes.end())
        return;
    *it = adjustedMinutes(*it, delta);
    emit changed();
}

} // namespace zorvane
