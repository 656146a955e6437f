/*
 * Extends the common mock setup with a university's pattern and a question count per subject. The
 * university has to be set before load(), since it selects the pattern and the exam body, and
 * setting it does not fetch. The overrides feed these counts and limits into what MockSetupState
 * does with the selection.
 */
#pragma once

#include "core/json/json_text.h"
#include "mock_models.h"
#include "mock_setup_state.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace zorvane {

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
    // Reads the pattern to preselect subjects, so setPattern has to come first.
    void applySubjects(QStringList fetched);

protected:
    // The plan's exam body comes from postUtmeExamBody, apart from the name formattedExamBody
    // builds for listing subjects.
    QString planExamBody() const override { return postUtmeExamBody(m_university); }
    std::optional<int> questionLimitFor(const QString &subject) const override;
    // One subject is enough to start.
    bool enoughSubjects() const override { return !m_selected.isEmpty(); }
    void addCardValues(const QString &subject, QVariantMap &card) const override;
    void forget(const QString &subject) override { m_questionCounts.remove(subject); }

private:
    void applyDefaults(const QString &subject);
    // The reference may point into m_pattern, so it must not be kept across a change of pattern.
    const Json &count() const;

    QString m_university;
    // Stays empty when the university has no entry or one that is not an object; defaults are then
    // 15 questions and 15 minutes.
    std::optional<Json> m_pattern;
    bool m_subjectsFailed = false;
    QHash<QString, int> m_questionCounts;
};

} // namespace zorvane
