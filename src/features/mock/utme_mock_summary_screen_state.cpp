/*
 * Turns the stored subject results into the texts and cards of the mock report, and opens one
 * result or leaves the report. Rounding goes through whole() at the moment of display, so the
 * average is taken from the exact percents.
 */
#include "utme_mock_summary_screen_state.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/models/percent.h"

#include <QVariantMap>

namespace zorvane {

qint64 UTMEMockSummaryScreenState::whole(double value)
{
    return wholePercent(value);
}

double UTMEMockSummaryScreenState::average() const
{
    // Without this an empty report would divide 0 by 0 and yield NaN.
    if (m_results.isEmpty())
        return 0;
    double sum = 0;
    for (const QVariant &r : m_results)
        sum += r.toMap().value(QStringLiteral("percent")).toDouble();
    // Percents of 62.5 and 63.5 average to 63, although their cards show 63 and 64.
    return sum / double(m_results.size());
}

QString UTMEMockSummaryScreenState::averageText() const
{
    return QStringLiteral("Average: ") + QString::number(whole(average())) + QLatin1Char('%');
}

QString UTMEMockSummaryScreenState::totalTimeText() const
{
    // Rounded to the nearest minute: 150 seconds is 2.5 and shows as 3 mins.
    return QStringLiteral("Total time: ") + QString::number(whole(m_totalSeconds / 60.0)) + QStringLiteral(" mins");
}

QVariantList UTMEMockSummaryScreenState::cards() const
{
    QVariantList out;
    for (const QVariant &r : m_results) {
        const QVariantMap m = r.toMap();
        out << QVariantMap{{QStringLiteral("subject"), m.value(QStringLiteral("subject"))},
                           {QStringLiteral("scoreLine"), m.value(QStringLiteral("correct")).toString() + QLatin1Char('/')
                                                              + m.value(QStringLiteral("total")).toString()
                                                              + QStringLiteral(" correct")},
                           {QStringLiteral("percentText"),
                            QString::number(whole(m.value(QStringLiteral("percent")).toDouble())) + QLatin1Char('%')}};
    }
    return out;
}

void UTMEMockSummaryScreenState::openResult(int index)
{
    // The index counts in the order of cards(), which builds one card per result without sorting
    // or skipping. Anything outside that range is ignored.
    if (index < 0 || index >= m_results.size())
        return;
    const QVariantMap m = m_results[index].toMap();
    Navigator::instance()->push(routes::examResult,
                                {{QStringLiteral("paper"), m.value(QStringLiteral("paper"))},
                                 {QStringLiteral("answers"), m.value(QStringLiteral("answers"))},
                                 {QStringLiteral("attemptId"), m.value(QStringLiteral("attemptId"))},
                                 {QStringLiteral("sittingId"), m.value(QStringLiteral("sittingId"))}});
}

void UTMEMockSummaryScreenState::done()
{
    Navigator::instance()->popToFirst();
}

} // namespace zorvane
