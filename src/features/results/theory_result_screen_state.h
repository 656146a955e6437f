#pragma once

#include "core/models/paper_ref.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace zorvane {

// Any value's text form as a decimal number; 0 when absent, null or unreadable.
double toDouble(const Json &value);

struct TheorySummary
{
    double total = 0;
    double maximum = 0;
    double percent = 0;
    int parts = 0;
    QString scoreLine() const;   // "13.5 / 20.0"
    QString percentLine() const; // "67.5%"
    QString partsLine() const;   // "Checked parts: 3"
    static TheorySummary of(const std::vector<Json> &rows);
};

// The graded parts of a theory paper and the student's own answers.
class TheoryResultScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvane::PaperRef paper READ paper WRITE setPaper NOTIFY changed)
    Q_PROPERTY(QVariantList theoryAnswers READ theoryAnswers WRITE setTheoryAnswers NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool graded READ graded NOTIFY changed)
    Q_PROPERTY(QString scoreLine READ scoreLine NOTIFY changed)
    Q_PROPERTY(QString percentLine READ percentLine NOTIFY changed)
    Q_PROPERTY(QString partsLine READ partsLine NOTIFY changed)
    // One map per answer: key, text, in the map's order.
    Q_PROPERTY(QVariantList answerCards READ answerCards NOTIFY changed)

public:
    explicit TheoryResultScreenState(QObject *parent = nullptr) : QObject(parent) {}
    PaperRef paper() const { return m_paper; }
    void setPaper(const PaperRef &p) { m_paper = p; emit changed(); }
    QVariantList theoryAnswers() const { return m_answers; }
    void setTheoryAnswers(const QVariantList &a) { m_answers = a; emit changed(); }
    bool loading() const { return m_loading; }
    bool graded() const { return m_summary.parts > 0; }
    QString scoreLine() const { return m_summary.scoreLine(); }
    QString percentLine() const { return m_summary.percentLine(); }
    QString partsLine() const { return m_summary.partsLine(); }
    QVariantList answerCards() const;

    Q_INVOKABLE void start();
    QCoro::Task<void> load();
    Q_INVOKABLE void openModelAnswers() const;

signals:
    void changed();

private:
    PaperRef m_paper;
    QVariantList m_answers;
    bool m_loading = false;
    bool m_started = false;
    TheorySummary m_summary;
};

} // namespace zorvane
