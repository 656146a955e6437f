#pragma once

#include "core/models/paper_ref.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace zorvane {

// The questions of one topic as a fresh timed paper.
class RevisionLoaderScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvane::PaperRef paper READ paper WRITE setPaper NOTIFY changed)
    Q_PROPERTY(QString topic READ topic WRITE setTopic NOTIFY changed)
    Q_PROPERTY(bool hasMatches READ hasMatches NOTIFY changed)
    Q_PROPERTY(zorvane::PaperRef revisionPaper READ revisionPaper NOTIFY changed)

public:
    explicit RevisionLoaderScreenState(QObject *parent = nullptr) : QObject(parent) {}
    PaperRef paper() const { return m_paper; }
    void setPaper(const PaperRef &p);
    QString topic() const { return m_topic; }
    void setTopic(const QString &t);
    bool hasMatches() const { return m_revision.valid(); }
    PaperRef revisionPaper() const { return m_revision; }

    static bool matches(const Json &record, const QString &topic);
    static qint64 durationFor(int questions);
    // Nothing when no question matches.
    static std::optional<Paper> build(const Paper &paper, const QString &topic);

signals:
    void changed();

private:
    void rebuild();
    PaperRef m_paper;
    QString m_topic;
    PaperRef m_revision;
};

} // namespace zorvane
