#include "review_states.h"

#include "core/math/paper_preparer.h"
#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/errors/errors.h"
#include "core/json/json_variant.h"
#include "core/services/api_service.h"
#include "core/services/paper_asset_store.h"
#include "core/widgets/notices.h"
#include "core/widgets/question_card_state.h"
#include "core/logic/topic_scores.h"
#include "core/models/view_values.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

namespace zorvane {

QCoro::Task<void> primeAssets(qint64 paperId, QPointer<QObject> owner, std::function<void()> done)
{
    try {
        std::vector<Json> assets = co_await ApiService::fetchPaperAssets(paperId);
        PaperAssetStore::setAssets(paperId, std::move(assets));
        QuestionCardState::assetsUpdated(paperId);
    } catch (const std::exception &) {
        // The cards draw without the missing images.
    }
    if (owner && done)
        done();
}

// ---- review ----

void ExamReviewScreenState::setPaper(const PaperRef &paper)
{
    m_paper = paper;
    m_index = 0;
    emit changed();
}

void ExamReviewScreenState::setAnswers(const QVariantList &answers)
{
    m_answersView = answers;
    m_answers = view::answersFrom(answers);
    emit changed();
}

int ExamReviewScreenState::questionCount() const
{
    return m_paper.questionCount();
}

const Json *ExamReviewScreenState::record() const
{
    const Paper *paper = m_paper.paper().get();
    if (!paper || m_index < 0 || m_index >= int(paper->questions.size()))
        return nullptr;
    return &paper->questions[size_t(m_index)];
}

QString ExamReviewScreenState::title() const
{
    return QStringLiteral("Review (%1/%2)").arg(m_index + 1).arg(questionCount());
}

QVariantMap ExamReviewScreenState::currentQuestion() const
{
    const Json *r = record();
    return r ? json::toVariantMap(*r) : QVariantMap();
}

qint64 ExamReviewScreenState::numberOf(const Json &record, int index)
{
    return json::parseInt(json::textForm(json::at(record, "number"))).value_or(index + 1);
}

QString ExamReviewScreenState::reviewTopic(const Json &record)
{
    const Json &topics = json::at(record, "topics");
    if (topics.is_array() && !topics.empty())
        return json::qTextForm(topics.front());
    const Json &topic = json::at(record, "topic");
    return topic.is_null() ? QStringLiteral("General") : json::qTextForm(topic);
}

int ExamReviewScreenState::number() const
{
    const Json *r = record();
    return r ? int(numberOf(*r, m_index)) : 0;
}

qint64 ExamReviewScreenState::serviceNumberOf(const Json &record, int index)
{
    if (json::intOf(json::at(record, "original_number")))
        return *serviceQuestionNumber(record);
    return numberOf(record, index);
}

int ExamReviewScreenState::serviceNumber() const
{
    const Json *r = record();
    return r ? int(serviceNumberOf(*r, m_index)) : 0;
}

QString ExamReviewScreenState::chosen() const
{
    const Json *r = record();
    if (!r)
        return {};
    return m_answers.value(numberOf(*r, m_index)).value_or(QString());
}

QString ExamReviewScreenState::correctLetter() const
{
    const Json *r = record();
    if (!r)
        return {};
    const Json &a = json::at(*r, "answer");
    return a.is_null() ? QString() : json::qTextForm(a);
}

bool ExamReviewScreenState::isCorrect() const
{
    const Json *r = record();
    if (!r || json::at(*r, "answer").is_null())
        return false;
    const std::optional<QString> c = m_answers.value(numberOf(*r, m_index));
    return c && *c == correctLetter();
}

QString ExamReviewScreenState::questionText() const
{
    const Json *r = record();
    return r ? QString::fromStdString(json::readText(*r, "question")) : QString();
}

QString ExamReviewScreenState::topic() const
{
    const Json *r = record();
    return r ? reviewTopic(*r) : QString();
}

QString ExamReviewScreenState::yourAnswerText() const
{
    const QString c = chosen();
    const Json *r = record();
    const bool answered = r && m_answers.contains(numberOf(*r, m_index));
    return answered ? c : QStringLiteral("Not answered");
}

QString ExamReviewScreenState::correctAnswerText() const
{
    const Json *r = record();
    return r && !json::at(*r, "answer").is_null() ? correctLetter() : QStringLiteral("-");
}

bool ExamReviewScreenState::yourAnswerBordered() const
{
    const Json *r = record();
    return r && m_answers.contains(numberOf(*r, m_index)) && !isCorrect();
}

void ExamReviewScreenState::start()
{
    const Paper *paper = m_paper.paper().get();
    if (!paper)
        return;
    Json questions = Json::array();
    for (const Json &q : paper->questions)
        questions.push_back(q);
    math::preparePaper(questions, 0);
    if (!PaperAssetStore::getAssets(paper->id).empty())
        return;
    m_assetsLoading = true;
    emit assetsLoadingChanged();
    QPointer<ExamReviewScreenState> self(this);
    primeAssets(paper->id, self.data(), [self] {
        self->m_assetsLoading = false;
        emit self->assetsLoadingChanged();
    });
}

void ExamReviewScreenState::next()
{
    if (m_index + 1 >= questionCount())
        return;
    ++m_index;
    emit changed();
}

void ExamReviewScreenState::previous()
{
    if (m_index <= 0)
        return;
    --m_index;
    emit changed();
}

void ExamReviewScreenState::advance()
{
    if (isLast())
        Navigator::instance()->pop();
    else
        next();
}

void ExamReviewScreenState::practiceTopic() const
{
    Navigator::instance()->push(routes::revisionLoader,
                                {{QStringLiteral("paper"), QVariant::fromValue(m_paper)}, {QStringLiteral("topic"), topic()}});
}

bool ExamReviewScreenState::handleKey(int key)
{
    if (key == Qt::Key_Right && !isLast()) {
        next();
        return true;
    }
    if (key == Qt::Key_Left && canGoBack()) {
        previous();
        return true;
    }
    return false;
}

// ---- explanation panel ----

namespace {

// Where the TeX span that opens at AT ends (just past its closing delimiter),
// or -1 when no span opens there or it is never closed.
qsizetype texSpanEnd(const QString &text, qsizetype at)
{
    const auto closing = [&](const QString &open, const QString &close) -> qsizetype {
        if (!QStringView(text).mid(at).startsWith(open))
            return -1;
        const qsizetype end = text.indexOf(close, at + open.size());
        return end < 0 ? -1 : end + close.size();
    };
    for (const auto &[open, close] : {std::pair{QStringLiteral("\\("), QStringLiteral("\\)")},
                                      std::pair{QStringLiteral("\\["), QStringLiteral("\\]")},
                                      std::pair{QStringLiteral("$$"), QStringLiteral("$$")}}) {
        if (const qsizetype end = closing(open, close); end >= 0)
            return end;
    }
    if (text.at(at) != QLatin1Char('$') || (at > 0 && text.at(at - 1) == QLatin1Char('\\')))
        return -1;
    // A single dollar pairs with the next one that is not escaped.
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('$') && text.at(i - 1) != QLatin1Char('\\'))
            return i + 1;
    }
    return -1;
}

// Plain text outside math: line breaks to line feeds, markup tags removed. A
// tag opens with "<" and a letter, "/" or "!" and ends at the next ">" with no
// "<" before it; "a < b", "<=>" and "<3" are text.
QString cleanPlain(QString s)
{
    s.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    s.replace(QStringLiteral("<br/>"), QStringLiteral("\n"));
    s.replace(QStringLiteral("<br />"), QStringLiteral("\n"));
    static const QRegularExpression tag(QStringLiteral("<[A-Za-z/!][^<>]*>"));
    s.remove(tag);
    return s;
}

} // namespace

QString AiExplanationPanelState::sanitizeMath(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QString trimmed = text.trimmed();
    QString out;
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < trimmed.size();) {
        const QChar c = trimmed.at(i);
        const qsizetype end = (c == QLatin1Char('\\') || c == QLatin1Char('$')) ? texSpanEnd(trimmed, i) : -1;
        if (end < 0) {
            ++i;
            continue;
        }
        out += cleanPlain(trimmed.mid(plainFrom, i - plainFrom));
        out += QStringView(trimmed).mid(i, end - i);
        plainFrom = i = end;
    }
    out += cleanPlain(trimmed.mid(plainFrom));
    return out.trimmed();
}

bool AiExplanationPanelState::containsMath(const QString &line)
{
    static const QStringList marks{QStringLiteral("\\("), QStringLiteral("\\["), QStringLiteral("\\frac"),
                                   QStringLiteral("\\sqrt"), QStringLiteral("^"), QStringLiteral("_"),
                                   QStringLiteral("\\times"), QStringLiteral("\\cdot")};
    for (const QString &m : marks)
        if (line.contains(m))
            return true;
    return false;
}

QVariantList AiExplanationPanelState::explanationLines(const QString &explanation)
{
    QVariantList out;
    const QString text = explanation.trimmed();
    if (text.isEmpty())
        return out;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        QString kind = line.isEmpty() ? QStringLiteral("gap") : containsMath(line) ? QStringLiteral("math") : QStringLiteral("text");
        out << QVariantMap{{QStringLiteral("kind"), kind}, {QStringLiteral("text"), line}};
    }
    return out;
}

QString AiExplanationPanelState::shareText() const
{
    return QStringLiteral("Check out this AI explanation for Q") + QString::number(m_questionNumber) + QStringLiteral(" on Zorvane!")
        + QStringLiteral("\n\nQuestion: ") + m_questionText + QStringLiteral("\n\nExplanation: ") + explanation()
        + QStringLiteral("\n\nStudy smarter with Zorvane CBT.");
}

void AiExplanationPanelState::open()
{
    m_shown = true;
    m_rating = 0;
    if (PaperAssetStore::getAssets(m_paperId).empty()) {
        m_assetsLoading = true;
        emit stateChanged();
        QPointer<AiExplanationPanelState> self(this);
        primeAssets(m_paperId, self.data(), [self] {
            self->m_assetsLoading = false;
            emit self->stateChanged();
        });
    }
    load();
}

void AiExplanationPanelState::load()
{
    loadTask();
}

QCoro::Task<void> AiExplanationPanelState::loadTask()
{
    if (!m_shown)
        co_return;
    const RequestScope::Ticket ticket = m_requests.begin();
    m_loading = true;
    m_error.reset();
    m_explanation.reset();
    emit stateChanged();
    const qint64 paperId = m_paperId;
    const qint64 number = m_questionNumber;
    try {
        const QString text = co_await ApiService::fetchAiExplanation(paperId, number);
        if (!ticket || !m_shown)
            co_return;
        m_explanation = sanitizeMath(text);
    } catch (const std::exception &e) {
        if (!ticket || !m_shown)
            co_return;
        m_error = displayText(e);
    }
    m_loading = false;
    emit stateChanged();
}

bool AiExplanationPanelState::share()
{
    if (!m_explanation)
        return false;
    QGuiApplication::clipboard()->setText(shareText());
    Notices::instance()->show(QStringLiteral("Explanation copied to clipboard!"), 4000);
    return true;
}

void AiExplanationPanelState::rate(int value)
{
    m_rating = value > 0 ? 1 : value < 0 ? -1 : 0;
    emit stateChanged();
}

void AiExplanationPanelState::close()
{
    m_shown = false;
    m_requests.cancel();
}

} // namespace zorvane
