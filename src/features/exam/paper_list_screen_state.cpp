/*
 * Loads the past papers of one subject and exam body and turns each into a map of display values.
 * Calling load starts a coroutine that sets the status, waits for the service, rebuilds the rows
 * and then refreshes the download marks, so the marks are matched against the rows just built.
 * Setting the subject or exam body fetches nothing here, so load has to be called after them.
 * Opening a paper pushes the loader screen with the paper's id.
 */
#include "paper_list_screen_state.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/paper_download.h"
#include "core/theme/zorvane_theme.h"

#include <QPointer>

namespace zorvane {

PaperListScreenState::PaperListScreenState(QObject *parent) : QObject(parent) {}

void PaperListScreenState::setExamBody(const QString &v)
{
    if (m_examBody == v)
        return;
    m_examBody = v;
    emit argsChanged();
}

void PaperListScreenState::setSubject(const QString &v)
{
    if (m_subject == v)
        return;
    m_subject = v;
    emit argsChanged();
}

QString PaperListScreenState::emptyText() const
{
    return QStringLiteral("We haven't uploaded any past papers for ") + m_subject
           + QStringLiteral(" yet. Please check back later!");
}

QColor PaperListScreenState::yearColor(qint64 year)
{
    static const QColor colours[] = {ZorvaneTheme::accentBlue(), ZorvaneTheme::accentGreen(),
                                     ZorvaneTheme::accentOrange(), ZorvaneTheme::accentPurple(),
                                     ZorvaneTheme::accentRed()};
    // A remainder in C++ takes the sign of the year, so 5 is added to keep the index from 0 to 4:
    // 2023 gives 3, purple, and -3 gives 2, orange.
    return colours[((year % 5) + 5) % 5];
}

void PaperListScreenState::load()
{
    loadTask();
}

QCoro::Task<void> PaperListScreenState::loadTask()
{
    // Only the newest request may draw; an older one finishing late is dropped.
    const RequestScope::Ticket ticket = m_requests.begin();
    m_status = LoadStatus::Loading;
    m_error.clear();
    emit changed();
    // These copies live in the coroutine's frame, so a setter that runs during the wait cannot
    // change them.
    const QString subject = m_subject;
    const QString examBody = m_examBody;
    try {
        const std::vector<PaperPtr> papers = co_await ApiService::fetchSubPapers(subject, examBody);
        if (!ticket)
            co_return;
        // The old rows stay until an answer has arrived, so a failed request leaves the previous
        // list in m_papers.
        m_papers.clear();
        for (const PaperPtr &p : papers) {
            QVariantMap row;
            row[QStringLiteral("id")] = p->id;
            row[QStringLiteral("year")] = p->year;
            row[QStringLiteral("paperType")] = p->paperType.value_or(QString());
            row[QStringLiteral("durationMinutes")] = p->durationMinutes;
            // The count shows only when known: a list row brings none of the
            // questions themselves, and "0 Ques" would be wrong.
            const std::optional<qint64> count =
                p->questions.empty() ? p->listedQuestionCount : std::optional<qint64>(qint64(p->questions.size()));
            // Each tag is an icon name and a text. The inner list is wrapped in a QVariant because
            // appending a bare list would join its items to the outer one.
            QVariantList tags{QVariant(QVariantList{QStringLiteral("timer"), QString::number(p->durationMinutes) + QStringLiteral(" Mins")})};
            if (count)
                tags << QVariant(QVariantList{QStringLiteral("help_outline"), QString::number(*count) + QStringLiteral(" Ques")});
            row[QStringLiteral("questionCount")] = count ? QVariant(*count) : QVariant();
            row[QStringLiteral("tags")] = tags;
            row[QStringLiteral("yearColor")] = yearColor(p->year);
            m_papers << row;
        }
        m_status = m_papers.isEmpty() ? LoadStatus::Empty : LoadStatus::Ready;
        refreshMarks();
    } catch (const std::exception &e) {
        // A late failure must not replace the status or rows of a newer request.
        if (!ticket)
            co_return;
        m_error = displayText(e);
        m_status = LoadStatus::Failed;
    }
    emit changed();
}

QVariantList PaperListScreenState::paperIds() const
{
    QVariantList ids;
    for (const QVariant &row : m_papers)
        ids << row.toMap().value(QStringLiteral("id"));
    return ids;
}

void PaperListScreenState::refreshMarks()
{
    QVariantList ids;
    for (const QVariant &row : m_papers) {
        const QVariant id = row.toMap().value(QStringLiteral("id"));
        if (PaperDownload::isDownloaded(id.toLongLong()))
            ids << id;
    }
    // An unchanged set emits nothing, so calling this often does not disturb the bindings.
    if (ids == m_downloadedIds)
        return;
    m_downloadedIds = ids;
    emit marksChanged();
}

void PaperListScreenState::openPaper(qint64 paperId)
{
    Navigator::instance()->push(routes::examLoader, {{QStringLiteral("paperId"), paperId}});
}

} // namespace zorvane
