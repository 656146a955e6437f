#include "theory_result_screen_state.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/json/json_text.h"
#include "core/services/api_service.h"
#include "core/models/view_values.h"

#include <QPointer>
#include <QVariantMap>

namespace zorvane {

double toDouble(const Json &value)
{
    if (value.is_null())
        return 0;
    return json::parseDouble(json::textForm(value)).value_or(0);
}

TheorySummary TheorySummary::of(const std::vector<Json> &rows)
{
    TheorySummary s;
    for (const Json &row : rows) {
        s.total += toDouble(json::at(row, "score"));
        s.maximum += toDouble(json::at(row, "max_score"));
    }
    s.percent = s.maximum > 0 ? s.total / s.maximum * 100.0 : 0.0;
    s.parts = int(rows.size());
    return s;
}

QString TheorySummary::scoreLine() const
{
    return QString::number(total, 'f', 1) + QStringLiteral(" / ") + QString::number(maximum, 'f', 1);
}

QString TheorySummary::percentLine() const
{
    return QString::number(percent, 'f', 1) + QStringLiteral("%");
}

QString TheorySummary::partsLine() const
{
    return QStringLiteral("Checked parts: ") + QString::number(parts);
}

QVariantList TheoryResultScreenState::answerCards() const
{
    QVariantList out;
    for (const auto &[key, text] : view::theoryAnswersFrom(m_answers))
        out << QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("text"), text}};
    return out;
}

void TheoryResultScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    load();
}

QCoro::Task<void> TheoryResultScreenState::load()
{
    QPointer<TheoryResultScreenState> guard(this);
    m_loading = true;
    emit changed();
    const qint64 id = m_paper.id();
    TheorySummary summary;
    try {
        const std::vector<Json> rows = co_await ApiService::getTheoryAttempts(id);
        summary = TheorySummary::of(rows);
    } catch (const std::exception &) {
        // Shown as "No AI Grading Yet", like a paper nobody graded.
    }
    if (!guard)
        co_return;
    m_summary = summary;
    m_loading = false;
    emit changed();
}

void TheoryResultScreenState::openModelAnswers() const
{
    Navigator::instance()->push(routes::theoryModelAnswers,
                                {{QStringLiteral("paper"), QVariant::fromValue(m_paper)}, {QStringLiteral("theoryAnswers"), m_answers}});
}

} // namespace zorvane
