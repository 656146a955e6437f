/*
 * Declares the state QML binds to for choosing an exam, searching its subjects and picking a
 * university. The properties fall into three groups, one per change signal: the selected exam with
 * the values derived from it, the subject list with its search text and status, and the university
 * keys with their pending flag. Both loads are coroutines, so QML learns of their outcome through
 * those signals and not from a return value.
 */
#pragma once

#include "core/widgets/load_status.h"
#include "core/widgets/request_scope.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// The Practice tab: exam choice, subject search and grid, mock cards and the
// university picker.
class PracticeHubScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList examChoices READ examChoices CONSTANT)
    Q_PROPERTY(QString selectedExam READ selectedExam NOTIFY selectedExamChanged)
    Q_PROPERTY(QString subjectHeading READ subjectHeading NOTIFY selectedExamChanged)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY selectedExamChanged)
    Q_PROPERTY(bool showUniversitySelector READ showUniversitySelector NOTIFY selectedExamChanged)
    Q_PROPERTY(MockCard mockCard READ mockCard NOTIFY selectedExamChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY subjectsChanged)
    Q_PROPERTY(zorvane::LoadStatus::Value subjectsStatus READ subjectsStatus NOTIFY subjectsChanged)
    Q_PROPERTY(QStringList visibleSubjects READ visibleSubjects NOTIFY subjectsChanged)
    Q_PROPERTY(QString subjectsMessage READ subjectsMessage NOTIFY subjectsChanged)
    Q_PROPERTY(bool universitiesPending READ universitiesPending NOTIFY universitiesChanged)
    Q_PROPERTY(QStringList universities READ universities NOTIFY universitiesChanged)

public:
    // A single value, so the view cannot be told to show both mock cards at once.
    enum MockCard { NoMockCard, UtmeMockCard, PostUtmeMockCard };
    Q_ENUM(MockCard)

    explicit PracticeHubScreenState(QObject *parent = nullptr);

    QVariantList examChoices() const;
    QString selectedExam() const { return m_selectedExam; }
    // Built from the selected exam on each read, so it needs no field of its own; the initial exam
    // gives "Subjects • UTME".
    QString subjectHeading() const { return QStringLiteral("Subjects • ") + m_selectedExam; }
    QColor accentColor() const;
    // The match is exact and case-sensitive: the stored exam name must be spelled "POST-UTME" for
    // the picker to show.
    bool showUniversitySelector() const { return m_selectedExam == QLatin1String("POST-UTME"); }
    MockCard mockCard() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    LoadStatus::Value subjectsStatus() const { return m_subjectsStatus; }
    // The list without the search applied. It is no property, so QML sees only the filtered one.
    QStringList subjects() const { return m_subjects; }
    // The subjects that pass the search, in their order.
    QStringList visibleSubjects() const;
    // What the list says when it shows no tiles; empty when it shows tiles.
    QString subjectsMessage() const;
    bool universitiesPending() const { return m_universitiesPending; }
    QStringList universities() const { return m_universities; }

    // On opening: the subjects of the selected exam and, once, the university keys.
    Q_INVOKABLE void start();
    Q_INVOKABLE void switchExam(const QString &name);
    Q_INVOKABLE void openSubject(const QString &subject);
    Q_INVOKABLE void tapMockCard();
    Q_INVOKABLE void chooseUniversity(const QString &key);

    // Open to C++ callers, which can await the end of a load; without Q_INVOKABLE, QML cannot call
    // it.
    QCoro::Task<void> loadSubjects();
    QCoro::Task<void> loadUniversities();

signals:
    void selectedExamChanged();
    void subjectsChanged();
    void universitiesChanged();

private:
    QString m_selectedExam = QStringLiteral("UTME");
    QString m_searchText;
    // Loading from construction on, so a view bound before start() does not take the empty list
    // for a result.
    LoadStatus::Value m_subjectsStatus = LoadStatus::Loading;
    QStringList m_subjects;
    RequestScope m_requests;
    bool m_started = false;
    // True at first, which tells "no keys yet" from "loaded, but none there".
    bool m_universitiesPending = true;
    QStringList m_universities;
};

} // namespace zorvane
