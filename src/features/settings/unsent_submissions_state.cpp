/*
 * Keeps a display copy of the submissions parked in the outbox and passes the student's choice to
 * resend or discard back to it. The outbox owns the data: the copy is rebuilt whole whenever the
 * outbox or the signed-in profile changes, and after each action here. One signal covers both the
 * list and the sending flag.
 */
#include "unsent_submissions_state.h"
#include "core/errors/log.h"

#include "core/errors/errors.h"
#include "core/session/app_session.h"
#include "core/session/submission_outbox.h"

#include <QPointer>
#include <cstdio>

namespace zorvane {

UnsentSubmissionsState::UnsentSubmissionsState(QObject *parent) : QObject(parent)
{
    connect(SubmissionOutbox::instance(), &SubmissionOutbox::changed, this, &UnsentSubmissionsState::reload);
    // The list is the signed-in student's: at a start with a stored token the
    // profile arrives after this tab is built, and another student may sign in.
    connect(AppSession::instance(), &AppSession::meChanged, this, &UnsentSubmissionsState::reload);
    reload();
}

void UnsentSubmissionsState::reload()
{
    m_items.clear();
    try {
        for (const SubmissionOutbox::Entry &e : SubmissionOutbox::parked()) {
            // An entry without a subject is named by its paper: paper 12 with 3 answers gives
            // "Paper 12 - 3 answers".
            const QString title = (e.subject.isEmpty() ? QStringLiteral("Paper ") + QString::number(e.paperId) : e.subject)
                                  + QStringLiteral(" - ") + QString::number(e.answers.size())
                                  + (e.answers.size() == 1 ? QStringLiteral(" answer") : QStringLiteral(" answers"));
            m_items << QVariantMap{{QStringLiteral("id"), e.id},
                                   {QStringLiteral("title"), title},
                                   {QStringLiteral("message"), e.message}};
        }
    } catch (const std::exception &e) {
        // If the outbox cannot be read, the list stays empty and the signal below still goes out,
        // so old rows do not linger.
        qCWarning(log::outbox, "Unsent submissions cannot be listed: %s", qPrintable(displayText(e)));
    }
    emit itemsChanged();
}

void UnsentSubmissionsState::discard(const QString &id)
{
    try {
        SubmissionOutbox::discard(id);
    } catch (const std::exception &e) {
        qCWarning(log::outbox, "Unsent submission not discarded: %s", qPrintable(displayText(e)));
    }
    // Reloads after a failure too, so the list shows what is really stored.
    reload();
}

void UnsentSubmissionsState::sendAgain(const QString &id)
{
    sendAgainTask(id);
}

// Takes the id by value: the coroutine outlives the call that started it, and a reference could
// dangle after the wait.
QCoro::Task<void> UnsentSubmissionsState::sendAgainTask(QString id)
{
    // One send at a time; a request made during another is dropped, not queued.
    if (m_sending)
        co_return;
    QPointer<UnsentSubmissionsState> guard(this);
    m_sending = true;
    emit itemsChanged();
    co_await SubmissionOutbox::deliver(id);
    if (!guard)
        co_return;
    // Cleared before the reload, whose signal also tells QML that sending has ended.
    m_sending = false;
    reload();
}

} // namespace zorvane
