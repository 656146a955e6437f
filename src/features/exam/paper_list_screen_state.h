#pragma once

#include "core/widgets/load_status.h"
#include "core/widgets/request_scope.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// The papers of one subject within one exam body.
class PaperListScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString examBody READ examBody WRITE setExamBody NOTIFY argsChanged)
    Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY argsChanged)
    Q_PROPERTY(zorvane::LoadStatus::Value status READ status NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList papers READ papers NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY argsChanged)
    // The listed papers' ids in order, for "Download all papers".
    Q_PROPERTY(QVariantList paperIds READ paperIds NOTIFY changed)
    // Ids of the listed papers whose document is in the device cache. Apart
    // from the rows, so a new mark does not rebuild the list under the reader.
    Q_PROPERTY(QVariantList downloadedIds READ downloadedIds NOTIFY marksChanged)

public:
    explicit PaperListScreenState(QObject *parent = nullptr);

    QString examBody() const { return m_examBody; }
    void setExamBody(const QString &v);
    QString subject() const { return m_subject; }
    void setSubject(const QString &v);
    LoadStatus::Value status() const { return m_status; }
    QString error() const { return m_error; }
    QVariantList papers() const { return m_papers; }
    QString emptyText() const;
    QVariantList paperIds() const;
    QVariantList downloadedIds() const { return m_downloadedIds; }

    // Each row's "downloaded" mark follows the device cache: read again when
    // the list is shown again and after a download.
    Q_INVOKABLE void refreshMarks();

    // Starts a request for the list; "Try Again" starts a new one.
    Q_INVOKABLE void load();
    QCoro::Task<void> loadTask();
    Q_INVOKABLE void openPaper(qint64 paperId);

    // The year modulo 5 picks blue, green, orange, purple or red.
    Q_INVOKABLE static QColor yearColor(qint64 year);

signals:
    void argsChanged();
    void changed();
    void marksChanged();

private:
    QString m_examBody;
    QString m_subject;
    LoadStatus::Value m_status = LoadStatus::Loading;
    QString m_error;
    QVariantList m_papers;
    QVariantList m_downloadedIds;
    RequestScope m_requests;
};

} // namespace zorvane
