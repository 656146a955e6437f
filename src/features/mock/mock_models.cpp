/*
 * Holds the plan's arithmetic and its round trip through a QVariantMap, with the small rules for
 * minutes and exam body names that go with it.
 */
#include "mock_models.h"

#include <QVariantList>
#include <algorithm>

namespace zorvane {

qint64 MockPlan::totalSeconds() const
{
    qint64 total = 0;
    for (const MockSubjectPlan &s : subjects)
        total += qint64(s.minutes) * 60;
    return total;
}

QVariantMap MockPlan::toVariant() const
{
    QVariantList list;
    for (const MockSubjectPlan &s : subjects) {
        QVariantMap row{{QStringLiteral("subject"), s.subject},
                        {QStringLiteral("minutes"), s.minutes},
                        {QStringLiteral("paperId"), s.paperId}};
        // The key is left out when there is no limit, which fromVariant() reads back as an absent
        // limit, not 0.
        if (s.questionLimit)
            row[QStringLiteral("questionLimit")] = *s.questionLimit;
        list << row;
    }
    return {{QStringLiteral("examBody"), examBody}, {QStringLiteral("subjects"), list}};
}

MockPlan MockPlan::fromVariant(const QVariantMap &map)
{
    MockPlan plan;
    plan.examBody = map.value(QStringLiteral("examBody")).toString();
    for (const QVariant &v : map.value(QStringLiteral("subjects")).toList()) {
        const QVariantMap row = v.toMap();
        MockSubjectPlan s;
        s.subject = row.value(QStringLiteral("subject")).toString();
        s.minutes = row.value(QStringLiteral("minutes")).toInt();
        s.paperId = row.value(QStringLiteral("paperId")).toLongLong();
        const QVariant limit = row.value(QStringLiteral("questionLimit"));
        if (limit.isValid() && !limit.isNull())
            s.questionLimit = limit.toInt();
        plan.subjects.push_back(s);
    }
    return plan;
}

int adjustedMinutes(int minutes, int delta)
{
    // At the edges a step is cut short: 118 plus 5 gives 120, and 7 minus 5 gives 5.
    return std::clamp(minutes + delta, 5, 120);
}

QString mockGroupOf(const QString &examBody)
{
    // The case is ignored, and a name without "post", even an empty one, counts as utme.
    return examBody.toLower().contains(QStringLiteral("post")) ? QStringLiteral("post_utme")
                                                                : QStringLiteral("utme");
}

QString postUtmeExamBody(const QString &universityKey)
{
    return QStringLiteral("POST_UTME_") + QString(universityKey).replace(QLatin1Char(' '), QLatin1Char('_'));
}

} // namespace zorvane
