/*
 * Fetches the papers of one subject and publishes them as id and year maps. A load shows the
 * loading state first, awaits the service, then swaps the list in one step.
 */
#include "paper_selection_sheet_state.h"

#include "core/services/api_service.h"

#include <QVariantMap>
#include <algorithm>
#include <vector>

namespace zorvane {

QString PaperSelectionSheetState::title() const
{
    return QStringLiteral("Select ") + m_subject + (m_postUtme ? QStringLiteral(" Year") : QStringLiteral(" Paper"));
}

QString PaperSelectionSheetState::emptyText() const
{
    return m_postUtme ? QStringLiteral("No papers found for this school.")
                      : QStringLiteral("No papers available for this subject yet.");
}

void PaperSelectionSheetState::load()
{
    loadTask();
}

QCoro::Task<void> PaperSelectionSheetState::loadTask()
{
    const RequestScope::Ticket ticket = m_requests.begin();
    m_loading = true;
    emit changed();
    // Copied before the wait, so a property changed meanwhile cannot alter the request under way.
    const QString subject = m_subject;
    const QString examBody = m_postUtme ? m_examBody : QStringLiteral("UTME");
    std::vector<PaperPtr> papers;
    try {
        papers = co_await ApiService::fetchSubPapers(subject, examBody);
    } catch (const std::exception &) {
        // An empty sheet says there is nothing to pick.
    }
    // A ticket that no longer holds leaves the list and the loading flag alone, after a failed
    // fetch too.
    if (!ticket)
        co_return;
    // Newest first: 2019, 2021, 2020 becomes 2021, 2020, 2019, and papers of one year keep the
    // service's order.
    if (!m_postUtme)
        std::stable_sort(papers.begin(), papers.end(),
                         [](const PaperPtr &a, const PaperPtr &b) { return a->year > b->year; });
    m_papers.clear();
    for (const PaperPtr &p : papers)
        m_papers << QVariantMap{{QStringLiteral("id"), p->id}, {QStringLiteral("year"), p->year}};
    m_loading = false;
    emit changed();
}

} // namespace zorvane
