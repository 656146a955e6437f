#include "theory_model_answers_screen_state.h"

#include "core/errors/errors.h"
#include "core/json/json_text.h"
#include "core/services/api_service.h"
#include "core/models/view_values.h"

#include <QPointer>
#include <QVariantMap>

namespace zorvane {

QString TheoryModelAnswersScreenState::modelAnswerText(const Json &entry)
{
    const Json &model = json::at(entry, "model_answer");
    QString text;
    if (model.is_object()) {
        const Json &answer = json::at(model, "answer");
        text = answer.is_null() ? QString() : json::qTextForm(answer);
    } else if (!model.is_null()) {
        text = json::qTextForm(model);
    }
    return text.trimmed();
}

QStringList TheoryModelAnswersScreenState::listLines(const Json &value)
{
    QStringList out;
    if (!value.is_array())
        return out;
    for (const Json &element : value)
        out << QStringLiteral("• ") + json::qTextForm(element);
    return out;
}

QVariantList TheoryModelAnswersScreenState::cards() const
{
    QVariantList out;
    const Json &answers = json::at(m_body, "answers");
    if (!answers.is_array())
        return out;
    const TheoryAnswerMap mine = view::theoryAnswersFrom(m_answers);
    for (const Json &entry : answers) {
        const QString key = json::qTextForm(json::at(entry, "question_key"));
        const std::optional<QString> yours = mine.value(key);
        out << QVariantMap{{QStringLiteral("title"), QStringLiteral("Question ") + key},
                           {QStringLiteral("yourAnswer"), yours.value_or(QString())},
                           {QStringLiteral("modelAnswer"), modelAnswerText(entry)},
                           {QStringLiteral("steps"), listLines(json::at(entry, "step_by_step_solution"))},
                           {QStringLiteral("mistakes"), listLines(json::at(entry, "common_mistakes"))}};
    }
    return out;
}

void TheoryModelAnswersScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    load();
}

QCoro::Task<void> TheoryModelAnswersScreenState::load()
{
    QPointer<TheoryModelAnswersScreenState> guard(this);
    m_loading = true;
    emit changed();
    const qint64 id = m_paper.id();
    Json body;
    QString error;
    try {
        body = co_await ApiService::getTheoryModelAnswers(id);
    } catch (const std::exception &e) {
        error = textFormOf(e);
    }
    if (!guard)
        co_return;
    m_body = std::move(body);
    m_error = error;
    m_loading = false;
    emit changed();
}

} // namespace zorvane
