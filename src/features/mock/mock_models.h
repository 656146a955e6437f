#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace zorvane {

// One subject of a mock run.
struct MockSubjectPlan
{
    QString subject;
    int minutes = 0;
    qint64 paperId = 0;
    // Absent: the whole paper is sat.
    std::optional<int> questionLimit;
};

// One mock run: built by a setup screen when the student starts, owned by the
// session for the length of the run, never stored.
struct MockPlan
{
    QString examBody;
    std::vector<MockSubjectPlan> subjects;

    qint64 totalSeconds() const;

    // The plan travels to the session as a navigation argument.
    QVariantMap toVariant() const;
    static MockPlan fromVariant(const QVariantMap &map);
};

// Minutes move in steps of 5 and stay within 5 to 120.
int adjustedMinutes(int minutes, int delta);

// "history" mock group of a plan's exam body.
QString mockGroupOf(const QString &examBody);

// "POST_UTME_" + the key with every space replaced by "_", in the key's own case.
QString postUtmeExamBody(const QString &universityKey);

} // namespace zorvane
