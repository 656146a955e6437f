#pragma once

#include "mock_models.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// What the two mock setup screens share: the chosen subjects in the order they
// were chosen, their minutes and papers, and launching the session.
class MockSetupState : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool subjectsLoading READ subjectsLoading NOTIFY changed)
    Q_PROPERTY(QStringList subjects READ subjects NOTIFY changed)
    Q_PROPERTY(QStringList selectedSubjects READ selectedSubjects NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(int totalMinutes READ totalMinutes NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    // The student's unfinished mock run ("UTME • 2/4"), offered to resume; empty when none.
    Q_PROPERTY(QString savedRunTitle READ savedRunTitle NOTIFY changed)

public:
    struct ChosenPaper
    {
        qint64 id = 0;
        qint64 year = 0;
    };

    using QObject::QObject;

    bool subjectsLoading() const { return m_loading; }
    QStringList subjects() const { return m_subjects; }
    QStringList selectedSubjects() const { return m_selected; }
    int selectedCount() const { return int(m_selected.size()); }
    int totalMinutes() const;
    QVariantList cards() const;
    bool canStart() const;

    Q_INVOKABLE bool isSelected(const QString &subject) const { return m_selected.contains(subject); }
    Q_INVOKABLE virtual void tapChip(const QString &subject) = 0;
    Q_INVOKABLE void plusMinutes(const QString &subject) { adjust(subject, 5); }
    Q_INVOKABLE void minusMinutes(const QString &subject) { adjust(subject, -5); }
    Q_INVOKABLE void choosePaper(const QString &subject, qint64 paperId, qint64 year);
    // Opens the session with the plan; a plan that cannot be built is logged only.
    Q_INVOKABLE void startMock();
    QString savedRunTitle() const { return m_savedRunTitle; }
    // Reads again whether a run waits; the page calls it each time it is shown.
    Q_INVOKABLE void checkSavedRun();
    Q_INVOKABLE void resumeMock();

    std::optional<int> minutesOf(const QString &subject) const;
    std::optional<ChosenPaper> paperOf(const QString &subject) const;
    // Throws AppError "No paper selected for " + subject.
    MockPlan buildPlan() const;

signals:
    void changed();

protected:
    virtual QString planExamBody() const = 0;
    virtual std::optional<int> questionLimitFor(const QString &) const { return std::nullopt; }
    virtual bool enoughSubjects() const = 0;
    virtual void addCardValues(const QString &, QVariantMap &) const {}
    virtual void forget(const QString &) {}

    void select(const QString &subject, int minutes);
    void deselect(const QString &subject);
    void adjust(const QString &subject, int delta);

    bool m_loading = true;
    QStringList m_subjects;
    QStringList m_selected;
    QHash<QString, int> m_minutes;
    QHash<QString, ChosenPaper> m_papers;
    QString m_savedRunTitle;
};

} // namespace zorvane
