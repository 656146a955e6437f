/*
 * Lists the universities that have a Post-UTME pattern and opens the exam dashboard of the one
 * chosen. loadTask fills m_patterns, and universities() filters it by the query each time it is
 * read, building tiles through tileOf. Query and load changes share one signal, so either makes
 * QML read the list again.
 */
#include "post_utme_university_screen_state.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/services/api_service.h"
#include "mock_models.h"

#include <QPointer>

namespace zorvane {

PostUtmeUniversityScreenState::PostUtmeUniversityScreenState(QObject *parent) : QObject(parent) {}

void PostUtmeUniversityScreenState::setQuery(const QString &query)
{
    // Without this check the same text would make QML rebuild the tiles for nothing.
    if (m_query == query)
        return;
    m_query = query;
    emit changed();
}

// With logic "fixed_subjects", subjects English and Physics and a duration of 30, the lines read
// "English, Physics" and "30 Mins • fixed subjects".
QVariantMap PostUtmeUniversityScreenState::tileOf(const std::string &key, const Json &pattern)
{
    const Json &logic = json::at(pattern, "logic");
    const QString logicText = logic.is_null() ? QString() : QString::fromStdString(json::textForm(logic));
    QString subjectsLine;
    if (logicText == QStringLiteral("jamb_matched")) {
        subjectsLine = QStringLiteral("Uses your JAMB subject combination");
    } else {
        const Json &subjects = json::at(pattern, "subjects");
        if (subjects.is_array()) {
            QStringList names;
            for (const Json &s : subjects)
                names << QString::fromStdString(json::textForm(s));
            subjectsLine = names.join(QStringLiteral(", "));
        } else {
            // Subjects given as something other than a list are shown in their own text form.
            subjectsLine = QString::fromStdString(json::textForm(subjects));
        }
    }
    // A pattern without a length reads "--", as the setup screen's total does.
    const Json &minutes = json::at(pattern, "duration_minutes");
    const QString duration = minutes.is_null() ? QStringLiteral("--") : QString::fromStdString(json::textForm(minutes));
    QString logicShown = logicText;
    logicShown.replace(QLatin1Char('_'), QLatin1Char(' '));
    return {{QStringLiteral("key"), QString::fromStdString(key)},
            {QStringLiteral("fullName"), QString::fromStdString(json::textForm(json::at(pattern, "full_name")))},
            {QStringLiteral("subjectsLine"), subjectsLine},
            {QStringLiteral("durationLine"), duration + QStringLiteral(" Mins • ") + logicShown}};
}

QVariantList PostUtmeUniversityScreenState::universities() const
{
    QVariantList out;
    if (m_status != LoadStatus::Ready)
        return out;
    // Case is ignored, a match in the full name or the key is enough, and an empty query lets
    // every pattern through.
    const QString q = m_query.toLower();
    for (auto it = m_patterns.begin(); it != m_patterns.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        const QString fullName = QString::fromStdString(json::textForm(json::at(it.value(), "full_name")));
        if (q.isEmpty() || fullName.toLower().contains(q) || key.toLower().contains(q))
            out << tileOf(it.key(), it.value());
    }
    return out;
}

void PostUtmeUniversityScreenState::load()
{
    // The task runs up to its first wait before this returns, so the status already reads Loading
    // unless the request ended at once.
    loadTask();
}

QCoro::Task<void> PostUtmeUniversityScreenState::loadTask()
{
    const RequestScope::Ticket ticket = m_requests.begin();
    m_status = LoadStatus::Loading;
    // Emptied at the start, so a failed reload leaves no earlier patterns behind.
    m_patterns = Json::object();
    emit changed();
    try {
        Json patterns = co_await ApiService::fetchPostUtmePatterns();
        if (!ticket)
            co_return;
        m_patterns = std::move(patterns);
        m_status = LoadStatus::Ready;
    } catch (const std::exception &) {
        // Checked after a failure as after an answer: an outdated request must not turn a newer
        // one's status to Failed.
        if (!ticket)
            co_return;
        m_status = LoadStatus::Failed;
    }
    emit changed();
}

void PostUtmeUniversityScreenState::open(const QString &key)
{
    Navigator::instance()->push(routes::examDashboard,
                                {{QStringLiteral("examBody"), postUtmeExamBody(key)}});
}

} // namespace zorvane
