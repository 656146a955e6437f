#pragma once

#include "core/json/json_text.h"
#include "mock_models.h"
#include "core/widgets/request_scope.h"

#include <QCoroTask>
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
};

// The UTME mock: English compulsory and first, exactly four subjects.
class UTMEMockSetupScreenState : public MockSetupState
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr int kMaxSubjects = 4;

    explicit UTMEMockSetupScreenState(QObject *parent = nullptr);

    // Sorted by character codes; "English" first when the list lacks it exactly.
    static QStringList prepareSubjects(QStringList fetched);

    Q_INVOKABLE void load();
    QCoro::Task<void> fetchSubjects();
    Q_INVOKABLE void tapChip(const QString &subject) override;

protected:
    QString planExamBody() const override { return QStringLiteral("UTME"); }
    bool enoughSubjects() const override { return m_selected.size() == kMaxSubjects; }
    void addCardValues(const QString &subject, QVariantMap &card) const override;
};

// The Post-UTME mock of one university, shaped by its published pattern.
class PostUTMEMockSetupScreenState : public MockSetupState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString university READ university WRITE setUniversity NOTIFY changed)
    Q_PROPERTY(bool subjectsFailed READ subjectsFailed NOTIFY changed)
    Q_PROPERTY(QString formattedExamBody READ formattedExamBody NOTIFY changed)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(QString totalTimeText READ totalTimeText NOTIFY changed)
    Q_PROPERTY(QString guidanceText READ guidanceText NOTIFY changed)

public:
    explicit PostUTMEMockSetupScreenState(QObject *parent = nullptr) : MockSetupState(parent) {}

    QString university() const { return m_university; }
    void setUniversity(const QString &v) { if (v != m_university) { m_university = v; emit changed(); } }
    bool subjectsFailed() const { return m_subjectsFailed; }
    // The exam body under which the service lists the university's subjects and papers.
    QString formattedExamBody() const;
    QString headerTitle() const { return m_university.toUpper() + QStringLiteral(" POST-UTME"); }
    QString totalTimeText() const;
    QString guidanceText() const;
    std::optional<int> questionCountOf(const QString &subject) const;

    Q_INVOKABLE void load();
    QCoro::Task<void> initData();
    Q_INVOKABLE void tapChip(const QString &subject) override;

    // Steps of loading, public so tests feed them directly.
    void setPattern(std::optional<Json> pattern) { m_pattern = std::move(pattern); emit changed(); }
    void applySubjects(QStringList fetched);

protected:
    QString planExamBody() const override { return postUtmeExamBody(m_university); }
    std::optional<int> questionLimitFor(const QString &subject) const override;
    bool enoughSubjects() const override { return !m_selected.isEmpty(); }
    void addCardValues(const QString &subject, QVariantMap &card) const override;
    void forget(const QString &subject) override { m_questionCounts.remove(subject); }

private:
    void applyDefaults(const QString &subject);
    const Json &count() const;

    QString m_university;
    std::optional<Json> m_pattern;
    bool m_subjectsFailed = false;
    QHash<QString, int> m_questionCounts;
};

// One subject's past papers, picked by year in a bottom sheet.
class PaperSelectionSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY argsChanged)
    Q_PROPERTY(QString examBody READ examBody WRITE setExamBody NOTIFY argsChanged)
    Q_PROPERTY(bool postUtme READ postUtme WRITE setPostUtme NOTIFY argsChanged)
    Q_PROPERTY(QString title READ title NOTIFY argsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY argsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList papers READ papers NOTIFY changed)

public:
    explicit PaperSelectionSheetState(QObject *parent = nullptr) : QObject(parent) {}

    QString subject() const { return m_subject; }
    void setSubject(const QString &v) { if (v != m_subject) { m_subject = v; emit argsChanged(); } }
    QString examBody() const { return m_examBody; }
    void setExamBody(const QString &v) { if (v != m_examBody) { m_examBody = v; emit argsChanged(); } }
    bool postUtme() const { return m_postUtme; }
    void setPostUtme(bool v) { if (v != m_postUtme) { m_postUtme = v; emit argsChanged(); } }
    QString title() const;
    QString emptyText() const;
    bool loading() const { return m_loading; }
    QVariantList papers() const { return m_papers; }

    Q_INVOKABLE void load();
    QCoro::Task<void> fetch();

signals:
    void argsChanged();
    void changed();

private:
    QString m_subject;
    QString m_examBody;
    bool m_postUtme = false;
    bool m_loading = true;
    QVariantList m_papers;
    RequestScope m_requests;
};

} // namespace zorvane
