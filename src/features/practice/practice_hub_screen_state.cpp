/*
 * Backs the practice hub: the chosen exam, its searchable subject list, the mock card and the list
 * of universities. start() launches both loads, which run independently, and switchExam() repeats
 * only the subject load. Subject answers are checked against a request ticket because several can
 * be under way at once, while the universities are loaded once and need only a check that the
 * screen still exists. The search filters the loaded list locally, without a new request.
 */
#include "practice_hub_screen_state.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/services/api_service.h"
#include "core/theme/category_colors.h"
#include "core/theme/zorvane_theme.h"
#include "core/widgets/notices.h"

#include <QPointer>
#include <algorithm>

namespace zorvane {

namespace {

const QString kPostUtme = QStringLiteral("POST-UTME");

} // namespace

PracticeHubScreenState::PracticeHubScreenState(QObject *parent) : QObject(parent) {}

QVariantList PracticeHubScreenState::examChoices() const
{
    // Names go to the service as written, hyphen included.
    auto item = [](const char *name, const char *icon, quint32 argb) {
        return QVariantMap{{QStringLiteral("name"), QString::fromLatin1(name)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("color"), QColor::fromRgba(argb)}};
    };
    return {item("UTME", "school", category::hubUtme),
            item("POST-UTME", "account_balance", ZorvaneTheme::postUtmeOrange().rgba()),
            item("WAEC", "menu_book", category::hubWaec), item("NECO", "edit_note", category::hubNeco)};
}

QColor PracticeHubScreenState::accentColor() const
{
    return m_selectedExam == kPostUtme ? ZorvaneTheme::postUtmeOrange() : ZorvaneTheme::brandViolet();
}

PracticeHubScreenState::MockCard PracticeHubScreenState::mockCard() const
{
    if (m_selectedExam == QLatin1String("UTME"))
        return UtmeMockCard;
    if (m_selectedExam == kPostUtme)
        return PostUtmeMockCard;
    return NoMockCard;
}

void PracticeHubScreenState::setSearchText(const QString &text)
{
    // Leaving early on equal text avoids a needless subjectsChanged() and a rebuild of the list.
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit subjectsChanged();
}

QStringList PracticeHubScreenState::visibleSubjects() const
{
    if (m_subjectsStatus != LoadStatus::Ready)
        return {};
    // Trimmed and lower-cased on both sides of the match, so " CHEM " finds "Chemistry"; a query
    // of spaces only shows the full list.
    const QString query = m_searchText.trimmed().toLower();
    if (query.isEmpty())
        return m_subjects;
    QStringList out;
    for (const QString &s : m_subjects)
        if (s.toLower().contains(query))
            out << s;
    return out;
}

QString PracticeHubScreenState::subjectsMessage() const
{
    // Failure is handled before the list is looked at, because a failed load also leaves it empty
    // and would otherwise read as "No subjects found."
    switch (m_subjectsStatus) {
    case LoadStatus::Loading:
        return QString();
    case LoadStatus::Failed:
        return QStringLiteral("Something went wrong");
    case LoadStatus::Empty:
    case LoadStatus::Ready:
        break;
    }
    if (m_subjects.isEmpty())
        return QStringLiteral("No subjects found.");
    if (visibleSubjects().isEmpty())
        return QStringLiteral("Search returned no results.");
    return QString();
}

void PracticeHubScreenState::start()
{
    // Repeated calls do nothing, so the universities are requested only once.
    if (m_started)
        return;
    m_started = true;
    loadSubjects();
    loadUniversities();
}

void PracticeHubScreenState::switchExam(const QString &name)
{
    // The exam must be set before loadSubjects(), which reads it. The search text is kept and goes
    // on filtering the new exam's subjects.
    m_selectedExam = name;
    emit selectedExamChanged();
    loadSubjects();
}

QCoro::Task<void> PracticeHubScreenState::loadSubjects()
{
    // The newest request owns the list; an answer for an earlier exam is dropped.
    const RequestScope::Ticket ticket = m_requests.begin();
    // This part runs before the first wait, so the old exam's subjects are gone by the time
    // switchExam() returns.
    m_subjectsStatus = LoadStatus::Loading;
    m_subjects.clear();
    emit subjectsChanged();
    // A copy in the coroutine keeps the request's exam fixed even if another is chosen during the
    // wait.
    const QString exam = m_selectedExam;
    QStringList subjects;
    bool failed = false;
    try {
        subjects = co_await ApiService::fetchSubjects(exam);
    } catch (const std::exception &) {
        failed = true;
    }
    // After a quick change from UTME to WAEC, the late UTME answer stops here, and so does a late
    // failure, which would otherwise put an error over the WAEC list.
    if (!ticket)
        co_return;
    m_subjects = subjects;
    m_subjectsStatus = failed ? LoadStatus::Failed : LoadStatus::Ready;
    emit subjectsChanged();
}

QCoro::Task<void> PracticeHubScreenState::loadUniversities()
{
    QPointer<PracticeHubScreenState> guard(this);
    QStringList keys;
    try {
        const Json patterns = co_await ApiService::fetchPostUtmePatterns();
        // Only the keys of the answer are used, as the names of the universities.
        for (auto it = patterns.begin(); it != patterns.end(); ++it)
            keys << QString::fromStdString(it.key());
        std::sort(keys.begin(), keys.end());
    } catch (const std::exception &) {
        // Drops any keys gathered before the exception, so a failure gives an empty list and not a
        // partial one.
        keys.clear();
    }
    if (!guard)
        co_return;
    m_universities = keys;
    // Cleared after a failure too, so the pending state always ends while the screen exists.
    m_universitiesPending = false;
    emit universitiesChanged();
}

void PracticeHubScreenState::openSubject(const QString &subject)
{
    Navigator::instance()->push(routes::paperList,
                                {{QStringLiteral("examBody"), m_selectedExam}, {QStringLiteral("subject"), subject}});
}

void PracticeHubScreenState::tapMockCard()
{
    switch (mockCard()) {
    case UtmeMockCard:
        Navigator::instance()->push(routes::utmeMockSetup);
        break;
    case PostUtmeMockCard:
        // A POST-UTME mock needs a university, so the card only shows a notice; chooseUniversity()
        // is what opens that setup.
        Notices::instance()->show(QStringLiteral("Please select a university first"), 4000);
        break;
    case NoMockCard:
        break;
    }
}

void PracticeHubScreenState::chooseUniversity(const QString &key)
{
    Navigator::instance()->push(routes::postUtmeMockSetup, {{QStringLiteral("university"), key}});
}

} // namespace zorvane
