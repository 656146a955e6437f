#pragma once

#include "core/json/json_text.h"
#include "core/widgets/load_status.h"
#include "core/widgets/request_scope.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace zorvane {

// The Analytics tab: the signed-in student's history on this device, its
// average, trend, weakest topic and the latest attempts. Local data only.
class AnalyticsScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Never Failed: the history is this device's, and an unreadable store
    // shows as an empty one.
    Q_PROPERTY(zorvane::LoadStatus::Value status READ status NOTIFY changed)
    Q_PROPERTY(bool hasEntries READ hasEntries NOTIFY changed)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY changed)
    Q_PROPERTY(double average READ average NOTIFY changed)
    Q_PROPERTY(QString averageText READ averageText NOTIFY changed)
    Q_PROPERTY(double ringFraction READ ringFraction NOTIFY changed)
    Q_PROPERTY(QVariantList series READ seriesForView NOTIFY changed)
    Q_PROPERTY(QString weakestTopic READ weakestTopic NOTIFY changed)
    Q_PROPERTY(QVariantList recent READ recent NOTIFY changed)
    // Per subject, the average seconds per question against the papers' own
    // pace: {subject, seconds, pace, secondsText, paceText, fraction, paceFraction, over}.
    Q_PROPERTY(QVariantList subjectPace READ subjectPace NOTIFY changed)

public:
    static constexpr int kRecentCount = 10;

    explicit AnalyticsScreenState(QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    LoadStatus::Value status() const
    {
        return m_loading ? LoadStatus::Loading : m_entries.empty() ? LoadStatus::Empty : LoadStatus::Ready;
    }
    bool hasEntries() const { return !m_entries.empty(); }
    int entryCount() const { return int(m_entries.size()); }
    double average() const { return m_average; }
    QString averageText() const;
    double ringFraction() const;
    QVariantList seriesForView() const;
    const std::vector<double> &series() const { return m_series; }
    QString weakestTopic() const { return m_weakestTopic; }
    QVariantList recent() const { return m_recent; }
    QVariantList subjectPace() const { return m_subjectPace; }
    const std::vector<Json> &entries() const { return m_entries; }

    // The first load, once; the shell creates the tab when it opens.
    Q_INVOKABLE void start();
    // Pull-to-refresh: a new load replaces the one shown.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void clearHistory();
    // The tab shown again: the device's history read anew, without a spinner
    // or a request, so a sitting finished meanwhile is in it. Nothing before
    // the first load has ended.
    Q_INVOKABLE void reloadFromDevice();
    QCoro::Task<void> refreshTask();
    QCoro::Task<void> clearHistoryTask();

    // Newest first by "ts" as text; entries without one go last.
    static std::vector<Json> sortedByTs(std::vector<Json> entries);
    // The entry's "percent" when it is a JSON number; nothing otherwise.
    static std::optional<double> percentOf(const Json &entry);
    // Mean of the numeric percents; 0 when there are none.
    static double averageOf(const std::vector<Json> &sorted);
    // The numeric percents, oldest first.
    static std::vector<double> seriesOf(const std::vector<Json> &sorted);
    static QString weakestTopicAcrossAttempts(const std::vector<Json> &sorted);
    // One "Recent Battles" tile: badge text and colour, title, subtitle.
    static QVariantMap tileOf(const Json &entry);

    struct SubjectPace
    {
        QString subject;
        double seconds = 0; // mean over the subject's timed sittings
        double pace = 0;    // mean of those sittings' allowance per question
        int sittings = 0;
    };
    // Subjects in order of first appearance; sittings that kept no times are left out.
    static std::vector<SubjectPace> paceBySubject(const std::vector<Json> &sorted);

signals:
    void changed();

private:
    void show(std::vector<Json> entries);

    bool m_started = false;
    bool m_loading = true;
    RequestScope m_requests;
    std::vector<Json> m_entries;
    double m_average = 0;
    std::vector<double> m_series;
    QString m_weakestTopic;
    QVariantList m_recent;
    QVariantList m_subjectPace;
};

} // namespace zorvane
