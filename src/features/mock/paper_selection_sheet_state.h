/*
 * Holds the inputs, texts and result list of a paper picker for QML. Changing an input refreshes
 * the texts through argsChanged but fetches nothing; the list follows the inputs only when load()
 * is called, and is announced through changed.
 */
#pragma once

#include "core/widgets/load_status.h"
#include "core/widgets/request_scope.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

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
    // Loading, then Ready or Empty: a list that could not be fetched shows as
    // empty too, since the sheet has nothing else to offer than another subject.
    Q_PROPERTY(zorvane::LoadStatus::Value status READ status NOTIFY changed)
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
    // Loading wins over the list: during a second load the earlier papers are still in m_papers,
    // yet the status reads Loading.
    LoadStatus::Value status() const
    {
        return m_loading ? LoadStatus::Loading : m_papers.isEmpty() ? LoadStatus::Empty : LoadStatus::Ready;
    }
    QVariantList papers() const { return m_papers; }

    Q_INVOKABLE void load();
    QCoro::Task<void> loadTask();

signals:
    void argsChanged();
    void changed();

private:
    QString m_subject;
    // Sent to the service only when m_postUtme is set; otherwise the request goes out for "UTME".
    QString m_examBody;
    bool m_postUtme = false;
    // Starts true, so the sheet does not read as Empty before the first load().
    bool m_loading = true;
    QVariantList m_papers;
    // Gives loadTask its ticket, checked after the wait before any result is stored.
    RequestScope m_requests;
};

} // namespace zorvane
