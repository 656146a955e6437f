/*
 * Holds the results and the total seconds given to the report and derives the shown texts and
 * cards from them. Nothing derived is stored: each read computes it again, and both setters emit
 * the one changed() signal so that bindings read afresh.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// The mock report: the average of the subjects' percents and each subject's card.
class UTMEMockSummaryScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList results READ results WRITE setResults NOTIFY changed)
    Q_PROPERTY(int totalSeconds READ totalSeconds WRITE setTotalSeconds NOTIFY changed)
    Q_PROPERTY(QString averageText READ averageText NOTIFY changed)
    Q_PROPERTY(QString totalTimeText READ totalTimeText NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)

public:
    explicit UTMEMockSummaryScreenState(QObject *parent = nullptr) : QObject(parent) {}

    QVariantList results() const { return m_results; }
    void setResults(const QVariantList &results) { m_results = results; emit changed(); }
    int totalSeconds() const { return m_totalSeconds; }
    void setTotalSeconds(int s) { m_totalSeconds = s; emit changed(); }

    double average() const;
    QString averageText() const;
    QString totalTimeText() const;
    QVariantList cards() const;
    // Halves up, floating error forgiven: 62.5 shows as 63, 57.99999 as 58.
    static qint64 whole(double value);

    Q_INVOKABLE void openResult(int index);
    Q_INVOKABLE void done();

signals:
    void changed();

private:
    // Each entry is a map; the cards read its subject, correct, total and percent, and
    // openResult() passes on its paper, answers, attemptId and sittingId.
    QVariantList m_results;
    int m_totalSeconds = 0;
};

} // namespace zorvane
