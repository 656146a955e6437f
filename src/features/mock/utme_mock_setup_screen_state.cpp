/*
 * Drives the subject picker of the UTME mock setup. English is selected on construction, and
 * load() then fetches the subject names for the exam body and passes them through
 * prepareSubjects(). Taps toggle the other subjects through the base class's selection, and each
 * accepted change ends in changed().
 */
#include "utme_mock_setup_screen_state.h"

#include "core/services/api_service.h"

#include <QPointer>
#include <algorithm>

namespace zorvane {

namespace {
const QString kEnglish = QStringLiteral("English");
}

UTMEMockSetupScreenState::UTMEMockSetupScreenState(QObject *parent) : MockSetupState(parent)
{
    select(kEnglish, 60);
}

QStringList UTMEMockSetupScreenState::prepareSubjects(QStringList fetched)
{
    std::sort(fetched.begin(), fetched.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    // The match is exact, so a list of "Biology" and "english" becomes "English", "Biology",
    // "english". An exact "English" keeps its sorted place.
    if (!fetched.contains(kEnglish))
        fetched.prepend(kEnglish);
    return fetched;
}

void UTMEMockSetupScreenState::load()
{
    fetchSubjects();
}

QCoro::Task<void> UTMEMockSetupScreenState::fetchSubjects()
{
    QPointer<UTMEMockSetupScreenState> guard(this);
    m_loading = true;
    emit changed();
    QStringList fetched;
    const QString examBody = planExamBody();
    try {
        fetched = co_await ApiService::fetchSubjects(examBody);
    } catch (const std::exception &) {
        // The grid then holds only English, so the mock cannot start.
    }
    // The screen may be destroyed during the wait, so no member is touched before this check.
    if (!guard)
        co_return;
    m_subjects = prepareSubjects(fetched);
    m_loading = false;
    emit changed();
}

void UTMEMockSetupScreenState::tapChip(const QString &subject)
{
    if (subject == kEnglish)
        return;
    // Testing for removal first lets a chosen subject be dropped even when four are already
    // selected.
    if (m_selected.contains(subject))
        deselect(subject);
    else if (m_selected.size() < kMaxSubjects)
        select(subject, 40);
    else
        return;
    emit changed();
}

void UTMEMockSetupScreenState::addCardValues(const QString &subject, QVariantMap &card) const
{
    card[QStringLiteral("compulsory")] = subject == kEnglish;
}

} // namespace zorvane
