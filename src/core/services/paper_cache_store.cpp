/*
 * Turns catalogue answers into JSON text under versioned preference keys and back again. Savers
 * and readers build their keys through the same key functions, so a value is looked up exactly
 * where it was put. Text that does not parse, or JSON of the wrong shape, reads as nothing.
 */
#include "paper_cache_store.h"

#include "preferences.h"

namespace zorvane {

namespace {

QString fold(const QString &text)
{
    return text.trimmed().toLower();
}

void write(const QString &key, const Json &value)
{
    // With the replace handler, bytes that are not valid UTF-8 become the replacement character;
    // the default handler would throw and the entry would not be saved.
    Preferences::setString(key, QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

// A missing, blank or unreadable entry reads as nothing: the cache never fails.
std::optional<Json> read(const QString &key)
{
    // This call stays outside the try, so a StoreError still reaches the caller; only a failed
    // parse becomes "nothing".
    const std::optional<QString> text = Preferences::getString(key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    try {
        return json::parse(text->toStdString());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Drops elements that are not objects instead of refusing the whole list: [{"id":1}, 5] gives one
// record.
std::vector<Json> objectsOf(const std::optional<Json> &value)
{
    std::vector<Json> out;
    if (!value || !value->is_array())
        return out;
    for (const Json &element : *value)
        if (element.is_object())
            out.push_back(element);
    return out;
}

} // namespace

QString PaperCacheStore::subjectsKey(const QString &examBody)
{
    return QStringLiteral("subjects_cache_v1_") + fold(examBody);
}

QString PaperCacheStore::subPapersKey(const QString &subject, const QString &examBody)
{
    // The exam body comes before the subject: " Biology " under "UTME" gives
    // "subpapers_cache_v1_utme_biology".
    return QStringLiteral("subpapers_cache_v1_") + fold(examBody) + QLatin1Char('_') + fold(subject);
}

QString PaperCacheStore::paperKey(qint64 paperId)
{
    return QStringLiteral("paper_cache_v1_") + QString::number(paperId);
}

QString PaperCacheStore::assetsKey(qint64 paperId)
{
    return QStringLiteral("paper_assets_cache_v1_") + QString::number(paperId);
}

void PaperCacheStore::saveSubjects(const QString &examBody, const QStringList &subjects)
{
    Json list = Json::array();
    for (const QString &s : subjects)
        list.push_back(s.toStdString());
    write(subjectsKey(examBody), list);
}

QStringList PaperCacheStore::readSubjects(const QString &examBody)
{
    QStringList out;
    const std::optional<Json> value = read(subjectsKey(examBody));
    if (value && value->is_array())
        for (const Json &element : *value)
            out << json::qTextForm(element);
    return out;
}

void PaperCacheStore::saveSubPapers(const QString &subject, const QString &examBody, const Json &rows)
{
    write(subPapersKey(subject, examBody), rows);
}

std::vector<Json> PaperCacheStore::readSubPapers(const QString &subject, const QString &examBody)
{
    return objectsOf(read(subPapersKey(subject, examBody)));
}

void PaperCacheStore::savePaper(qint64 paperId, const Json &document)
{
    write(paperKey(paperId), document);
}

std::optional<Json> PaperCacheStore::readPaper(qint64 paperId)
{
    std::optional<Json> value = read(paperKey(paperId));
    // PaperDownload::isDownloaded relies on this check: an array or bare value under the key does
    // not count as a paper.
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

void PaperCacheStore::saveAssets(qint64 paperId, const std::vector<Json> &assets)
{
    Json list = Json::array();
    for (const Json &a : assets)
        list.push_back(a);
    write(assetsKey(paperId), list);
}

std::vector<Json> PaperCacheStore::readAssets(qint64 paperId)
{
    return objectsOf(read(assetsKey(paperId)));
}

} // namespace zorvane
