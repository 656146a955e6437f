#pragma once

#include "core/models/paper_ref.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// The service's model answers beside the student's own.
class TheoryModelAnswersScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvane::PaperRef paper READ paper WRITE setPaper NOTIFY changed)
    Q_PROPERTY(QVariantList theoryAnswers READ theoryAnswers WRITE setTheoryAnswers NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // One map per entry: title, yourAnswer ("" for none), modelAnswer, steps, mistakes.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)

public:
    explicit TheoryModelAnswersScreenState(QObject *parent = nullptr) : QObject(parent) {}
    PaperRef paper() const { return m_paper; }
    void setPaper(const PaperRef &p) { m_paper = p; emit changed(); }
    QVariantList theoryAnswers() const { return m_answers; }
    void setTheoryAnswers(const QVariantList &a) { m_answers = a; emit changed(); }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QVariantList cards() const;

    static QString modelAnswerText(const Json &entry);
    static QStringList listLines(const Json &value);

    Q_INVOKABLE void start();
    QCoro::Task<void> load();

signals:
    void changed();

private:
    PaperRef m_paper;
    QVariantList m_answers;
    bool m_loading = false;
    bool m_started = false;
    QString m_error;
    Json m_body;
};

} // namespace zorvane
