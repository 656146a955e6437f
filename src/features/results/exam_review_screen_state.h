#pragma once

#include "core/models/paper_ref.h"
#include "core/models/answers.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <map>

namespace zorvane {

// The walk through every question of an attempt.
class ExamReviewScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvane::PaperRef paper READ paper WRITE setPaper NOTIFY changed)
    Q_PROPERTY(QVariantList answers READ answers WRITE setAnswers NOTIFY changed)
    // Seconds on screen per question number, as [number, seconds] pairs.
    Q_PROPERTY(QVariantList questionSeconds READ questionSeconds WRITE setQuestionSeconds NOTIFY changed)
    // How long the question on screen was shown in the sitting; empty when unknown.
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(int reviewIndex READ reviewIndex NOTIFY changed)
    Q_PROPERTY(int questionCount READ questionCount NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantMap currentQuestion READ currentQuestion NOTIFY changed)
    Q_PROPERTY(int number READ number NOTIFY changed)
    // The number the service knows the shown question by: what an explanation
    // is asked for with.
    Q_PROPERTY(int serviceNumber READ serviceNumber NOTIFY changed)
    Q_PROPERTY(QString chosen READ chosen NOTIFY changed)
    Q_PROPERTY(QString correctLetter READ correctLetter NOTIFY changed)
    Q_PROPERTY(bool isCorrect READ isCorrect NOTIFY changed)
    Q_PROPERTY(QString questionText READ questionText NOTIFY changed)
    Q_PROPERTY(QString topic READ topic NOTIFY changed)
    Q_PROPERTY(QString yourAnswerText READ yourAnswerText NOTIFY changed)
    Q_PROPERTY(QString correctAnswerText READ correctAnswerText NOTIFY changed)
    Q_PROPERTY(bool yourAnswerBordered READ yourAnswerBordered NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool isLast READ isLast NOTIFY changed)
    Q_PROPERTY(bool assetsLoading READ assetsLoading NOTIFY assetsLoadingChanged)

public:
    explicit ExamReviewScreenState(QObject *parent = nullptr) : QObject(parent) {}

    PaperRef paper() const { return m_paper; }
    void setPaper(const PaperRef &paper);
    QVariantList answers() const { return m_answersView; }
    void setAnswers(const QVariantList &answers);
    QVariantList questionSeconds() const;
    void setQuestionSeconds(const QVariantList &pairs);
    QString timeText() const;

    int reviewIndex() const { return m_index; }
    int questionCount() const;
    QString title() const;
    QVariantMap currentQuestion() const;
    int number() const;
    int serviceNumber() const;
    QString chosen() const;
    QString correctLetter() const;
    bool isCorrect() const;
    QString questionText() const;
    QString topic() const;
    QString yourAnswerText() const;
    QString correctAnswerText() const;
    bool yourAnswerBordered() const;
    bool canGoBack() const { return m_index > 0; }
    bool isLast() const { return m_index >= questionCount() - 1; }
    bool assetsLoading() const { return m_assetsLoading; }

    // The record's "number" as an integer, else position + 1.
    static qint64 numberOf(const Json &record, int index);
    // The paper's own number of the record (a mock keeps it beside the number
    // it shows), else numberOf.
    static qint64 serviceNumberOf(const Json &record, int index);
    // First of a non-empty "topics", else "topic", else "General".
    static QString reviewTopic(const Json &record);

    // Opening: asset priming and the paper's formulas queued for typesetting.
    Q_INVOKABLE void start();
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    // NEXT, or DONE on the last question.
    Q_INVOKABLE void advance();
    Q_INVOKABLE void practiceTopic() const;
    // ← and → move; gives whether it acted.
    Q_INVOKABLE bool handleKey(int key);

signals:
    void changed();
    void assetsLoadingChanged();

private:
    const Json *record() const;

    PaperRef m_paper;
    QVariantList m_answersView;
    AnswerMap m_answers;
    std::map<qint64, qint64> m_seconds;
    int m_index = 0;
    bool m_assetsLoading = false;
};

} // namespace zorvane
