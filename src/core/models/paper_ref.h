/*
 * Wraps a shared, read-only Paper in a value type that QML can hold and read properties from. The
 * getters forward to the paper and answer with zero or empty text when there is none, so bindings
 * need no null check of their own. Nothing changes the paper through this type, which is what
 * allows the properties to be CONSTANT.
 */
#pragma once

#include "paper.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// A loaded paper as QML passes it between screens (navigation arguments, state
// properties). Copies share the one Paper.
class PaperRef
{
    Q_GADGET
    QML_VALUE_TYPE(paperRef)
    Q_PROPERTY(bool valid READ valid CONSTANT)
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(QString examBody READ examBody CONSTANT)
    Q_PROPERTY(QString subject READ subject CONSTANT)
    Q_PROPERTY(QString paperType READ paperType CONSTANT)
    Q_PROPERTY(qint64 year READ year CONSTANT)
    Q_PROPERTY(qint64 durationMinutes READ durationMinutes CONSTANT)
    Q_PROPERTY(int questionCount READ questionCount CONSTANT)

public:
    // A default reference holds no paper; valid() tells it apart from a paper whose fields happen
    // to be empty.
    PaperRef() = default;
    explicit PaperRef(PaperPtr paper) : m_paper(std::move(paper)) {}

    const PaperPtr &paper() const { return m_paper; }
    bool valid() const { return bool(m_paper); }
    qint64 id() const { return m_paper ? m_paper->id : 0; }
    QString examBody() const { return m_paper ? m_paper->examBody : QString(); }
    QString subject() const { return m_paper ? m_paper->subject : QString(); }
    QString paperType() const { return m_paper ? m_paper->paperType.value_or(QString()) : QString(); }
    qint64 year() const { return m_paper ? m_paper->year : 0; }
    qint64 durationMinutes() const { return m_paper ? m_paper->durationMinutes : 0; }
    // Counts the loaded questions, not listedQuestionCount, so a paper-list row gives 0.
    int questionCount() const { return m_paper ? int(m_paper->questions.size()) : 0; }

    // Compares identity, not content: two separate loads of the same paper are unequal, and two
    // empty references are equal.
    bool operator==(const PaperRef &other) const { return m_paper == other.m_paper; }
    bool operator!=(const PaperRef &other) const { return m_paper != other.m_paper; }

private:
    PaperPtr m_paper;
};

} // namespace zorvane

Q_DECLARE_METATYPE(zorvane::PaperRef)
