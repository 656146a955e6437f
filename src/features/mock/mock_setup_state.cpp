#include "mock_setup_state.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>

namespace zorvane {

int MockSetupState::totalMinutes() const
{
    int total = 0;
    for (const QString &s : m_selected)
        total += m_minutes.value(s, 0);
    return total;
}

QVariantList MockSetupState::cards() const
{
    QVariantList out;
    for (const QString &s : m_selected) {
        const std::optional<ChosenPaper> paper = paperOf(s);
        QVariantMap card{{QStringLiteral("subject"), s},
                         {QStringLiteral("initial"), s.left(1)},
                         {QStringLiteral("minutes"), m_minutes.value(s, 0)},
                         {QStringLiteral("yearText"), paper ? QString::number(paper->year) : QStringLiteral("Select")}};
        addCardValues(s, card);
        out << card;
    }
    return out;
}

bool MockSetupState::canStart() const
{
    if (!enoughSubjects())
        return false;
    for (const QString &s : m_selected)
        if (m_minutes.value(s, 0) <= 0 || !m_papers.contains(s))
            return false;
    return true;
}

void MockSetupState::choosePaper(const QString &subject, qint64 paperId, qint64 year)
{
    if (!m_selected.contains(subject))
        return;
    m_papers.insert(subject, ChosenPaper{paperId, year});
    emit changed();
}

std::optional<int> MockSetupState::minutesOf(const QString &subject) const
{
    auto it = m_minutes.constFind(subject);
    return it == m_minutes.cend() ? std::nullopt : std::optional<int>(*it);
}

std::optional<MockSetupState::ChosenPaper> MockSetupState::paperOf(const QString &subject) const
{
    auto it = m_papers.constFind(subject);
    return it == m_papers.cend() ? std::nullopt : std::optional<ChosenPaper>(*it);
}

MockPlan MockSetupState::buildPlan() const
{
    MockPlan plan;
    plan.examBody = planExamBody();
    for (const QString &s : m_selected) {
        const std::optional<ChosenPaper> paper = paperOf(s);
        if (!paper)
            throw AppError(QStringLiteral("No paper selected for ") + s);
        plan.subjects.push_back(MockSubjectPlan{s, m_minutes.value(s, 0), paper->id, questionLimitFor(s)});
    }
    return plan;
}

void MockSetupState::startMock()
{
    try {
        const MockPlan plan = buildPlan();
        Navigator::instance()->push(routes::utmeMockSession, {{QStringLiteral("plan"), plan.toVariant()}});
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Mock setup failed: ") + displayText(e);
    }
}

void MockSetupState::select(const QString &subject, int minutes)
{
    m_selected.append(subject);
    m_minutes.insert(subject, minutes);
}

void MockSetupState::deselect(const QString &subject)
{
    m_selected.removeAll(subject);
    m_minutes.remove(subject);
    m_papers.remove(subject);
    forget(subject);
}

void MockSetupState::adjust(const QString &subject, int delta)
{
    auto it = m_minutes.find(subject);
    if (it == m_minutes.end())
        return;
    *it = adjustedMinutes(*it, delta);
    emit changed();
}

// ---- UTME ------------------------------------------------------------------

namespace {
const QString kEnglish = QStringLiteral("English");
// More questions than any paper holds: a count past it is not a count.
constexpr qint64 kMaxQuestions = 1000;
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

// ---- Post-UTME -------------------------------------------------------------

QString PostUTMEMockSetupScreenState::formattedExamBody() const
{
    return QStringLiteral("POST_UTME_") + m_university.toUpper().replace(QLatin1Char(' '), QLatin1Char('_'));
}

const Json &PostUTMEMockSetupScreenState::count() const
{
    static const Json none;
    if (!m_pattern)
        return none;
    const Json &c = json::at(*m_pattern, "count");
    return c.is_object() ? c : none;
}

QString PostUTMEMockSetupScreenState::totalTimeText() const
{
    const Json &duration = m_pattern ? json::at(*m_pattern, "duration_minutes") : count();
    return QStringLiteral("Total Time: ")
           + (duration.is_null() ? QStringLiteral("--") : QString::fromStdString(json::textForm(duration)))
           + QStringLiteral(" Mins");
}

QString PostUTMEMockSetupScreenState::guidanceText() const
{
    if (!m_pattern)
        return QStringLiteral("Loading exam patterns...");
    const Json &p = *m_pattern;
    const QString name = QString::fromStdString(json::readText(p, "full_name", m_university.toStdString()));
    const QString duration = QString::fromStdString(json::readText(p, "duration_minutes", "--"));
    const QString total = QString::fromStdString(json::readText(count(), "total", "specified"));
    const QString logic = QString::fromStdString(json::readText(p, "logic"));
    if (logic == QStringLiteral("jamb_matched"))
        return name + QStringLiteral(" requires your JAMB subject combination. Please select 4 subjects. The full exam is ")
               + total + QStringLiteral(" questions in ") + duration + QStringLiteral(" minutes.");
    if (logic == QStringLiteral("fixed_subjects"))
        return name + QStringLiteral(" uses a fixed subject pattern. We have pre-selected the ") + total
               + QStringLiteral(" questions for you. Total time: ") + duration + QStringLiteral(" mins.");
    return QStringLiteral("Follow the ") + name + QStringLiteral(" exam pattern by selecting your subjects below.");
}

std::optional<int> PostUTMEMockSetupScreenState::questionCountOf(const QString &subject) const
{
    auto it = m_questionCounts.constFind(subject);
    return it == m_questionCounts.cend() ? std::nullopt : std::optional<int>(*it);
}

void PostUTMEMockSetupScreenState::load()
{
    initData();
}

QCoro::Task<void> PostUTMEMockSetupScreenState::initData()
{
    QPointer<PostUTMEMockSetupScreenState> guard(this);
    try {
        const Json patterns = co_await ApiService::fetchPostUtmePatterns();
        if (!guard)
            co_return;
        const Json &entry = json::at(patterns, m_university.toStdString());
        m_pattern = entry.is_object() ? std::optional<Json>(entry) : std::nullopt;
        const QString examBody = formattedExamBody();
        emit changed();
        QStringList fetched;
        try {
            fetched = co_await ApiService::fetchSubjects(examBody);
        } catch (const std::exception &) {
            if (guard) {
                m_subjectsFailed = true;
                m_loading = false;
                emit guard->changed();
            }
            throw;
        }
        if (!guard)
            co_return;
        applySubjects(fetched);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Setup error: ") + displayText(e);
    }
}

void PostUTMEMockSetupScreenState::applySubjects(QStringList fetched)
{
    m_subjects = fetched;
    std::sort(m_subjects.begin(), m_subjects.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    m_loading = false;
    m_subjectsFailed = false;
    const Json *subjects = m_pattern ? &json::at(*m_pattern, "subjects") : nullptr;
    if (subjects && subjects->is_array()) {
        for (const QString &s : fetched) {
            const QString mine = s.trimmed().toLower();
            for (const Json &named : *subjects) {
                if (QString::fromStdString(json::textForm(named)).trimmed().toLower() == mine) {
                    if (!m_selected.contains(s)) {
                        m_selected.append(s);
                        applyDefaults(s);
                    }
                    break;
                }
            }
        }
    }
    emit changed();
}

void PostUTMEMockSetupScreenState::applyDefaults(const QString &subject)
{
    if (!m_pattern) {
        m_minutes.insert(subject, 15);
        m_questionCounts.insert(subject, 15);
        return;
    }
    const Json &c = count();
    const std::optional<qint64> own = json::intOf(json::at(c, subject.toStdString()));
    // Counts and minutes from the pattern are bounded before they size a sitting.
    const bool ownFits = own && *own >= 0 && *own <= kMaxQuestions;
    m_questionCounts.insert(subject, ownFits ? int(*own) : int(json::readIntIn(json::at(c, "total"), 0, 4 * kMaxQuestions, 60) / 4));
    m_minutes.insert(subject, int(json::readIntIn(json::at(*m_pattern, "duration_minutes"), 0, 24 * 60, 60) / 4));
}

void PostUTMEMockSetupScreenState::tapChip(const QString &subject)
{
    if (m_selected.contains(subject)) {
        deselect(subject);
    } else {
        m_selected.append(subject);
        applyDefaults(subject);
    }
    emit changed();
}

std::optional<int> PostUTMEMockSetupScreenState::questionLimitFor(const QString &subject) const
{
    const std::optional<qint64> own = json::intOf(json::at(count(), subject.toStdString()));
    return own && *own >= 0 && *own <= kMaxQuestions ? std::optional<int>(int(*own)) : std::nullopt;
}

void PostUTMEMockSetupScreenState::addCardValues(const QString &subject, QVariantMap &card) const
{
    card[QStringLiteral("questions")] = questionCountOf(subject).value_or(0);
}

// ---- Paper sheet -------------------------------------------------------------

QString PaperSelectionSheetState::title() const
{
    return QStringLiteral("Select ") + m_subject + (m_postUtme ? QStringLiteral(" Year") : QStringLiteral(" Paper"));
}

QString PaperSelectionSheetState::emptyText() const
{
    return m_postUtme ? QStringLiteral("No papers found for this school.")
                      : QStringLiteral("No papers available for this subject yet.");
}

void PaperSelectionSheetState::load()
{
    fetch();
}

QCoro::Task<void> PaperSelectionSheetState::fetch()
{
    const RequestScope::Ticket ticket = m_requests.begin();
    m_loading = true;
    emit changed();
    const QString subject = m_subject;
    const QString examBody = m_postUtme ? m_examBody : QStringLiteral("UTME");
    std::vector<PaperPtr> papers;
    try {
        papers = co_await ApiService::fetchSubPapers(subject, examBody);
    } catch (const std::exception &) {
        // An empty sheet says there is nothing to pick.
    }
    if (!ticket)
        co_return;
    if (!m_postUtme)
        std::stable_sort(papers.begin(), papers.end(),
                         [](const PaperPtr &a, const PaperPtr &b) { return a->year > b->year; });
    m_papers.clear();
    for (const PaperPtr &p : papers)
        m_papers << QVariantMap{{QStringLiteral("id"), p->id}, {QStringLiteral("year"), p->year}};
    m_loading = false;
    emit changed();
}

} // namespace zorvane
