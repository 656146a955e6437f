#include "revision_loader_screen_state.h"

#include "core/json/json_text.h"

#include <algorithm>
#include <memory>

namespace zorvane {

bool RevisionLoaderScreenState::matches(const Json &record, const QString &topic)
{
    const Json &topics = json::at(record, "topics");
    if (topics.is_array())
        return std::any_of(topics.begin(), topics.end(), [&](const Json &t) { return json::qTextForm(t) == topic; });
    const Json &single = json::at(record, "topic");
    return !single.is_null() && json::qTextForm(single) == topic;
}

qint64 RevisionLoaderScreenState::durationFor(int questions)
{
    return std::clamp<qint64>(questions, 5, 20);
}

std::optional<Paper> RevisionLoaderScreenState::build(const Paper &paper, const QString &topic)
{
    Paper revision;
    for (const Json &record : paper.questions)
        if (matches(record, topic))
            revision.questions.push_back(record);
    if (revision.questions.empty())
        return std::nullopt;
    revision.id = paper.id;
    revision.examBody = paper.examBody;
    revision.subject = paper.subject;
    revision.year = paper.year;
    revision.sourceImages = paper.sourceImages;
    revision.paperType = std::nullopt;
    revision.durationMinutes = durationFor(int(revision.questions.size()));
    return revision;
}

void RevisionLoaderScreenState::setPaper(const PaperRef &p)
{
    m_paper = p;
    rebuild();
}

void RevisionLoaderScreenState::setTopic(const QString &t)
{
    m_topic = t;
    rebuild();
}

void RevisionLoaderScreenState::rebuild()
{
    m_revision = PaperRef();
    if (m_paper.valid())
        if (std::optional<Paper> built = build(*m_paper.paper(), m_topic))
            m_revision = PaperRef(std::make_shared<const Paper>(std::move(*built)));
    emit changed();
}

} // namespace zorvane
