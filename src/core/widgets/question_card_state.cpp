/*
 * Turns a question record and its paper's asset records into the texts, option rows and image
 * addresses a card displays. The setters store their input and call rebuild(), which picks the
 * assets, filters them by question number, recomputes the displayed values and emits
 * contentChanged. Assets come from the card's own list if it has one, otherwise from a source
 * shared by the whole process. A process-wide set of live cards lets a new source or changed
 * assets reach cards that already exist. The identity string, made of question number and reload
 * count, changes separately from the content.
 */
#include "question_card_state.h"
#include "core/errors/log.h"

#include "core/json/json_variant.h"
#include "core/models/paper.h"
#include "core/services/api_service.h"
#include "core/services/url_opener.h"
#include "core/widgets/notices.h"

#include <QJSValue>
#include <QJSValueIterator>
#include <QUrl>
#include <cmath>
#include <QDebug>
#include <unordered_set>

namespace zorvane {

namespace {

QuestionCardState::AssetSource &assetSource()
{
    static QuestionCardState::AssetSource source;
    return source;
}

std::unordered_set<QuestionCardState *> &liveCards()
{
    // Holds plain pointers that own nothing: the constructor adds a card and the destructor
    // removes it, so the loops over this set meet no deleted card.
    static std::unordered_set<QuestionCardState *> cards;
    return cards;
}

QString lower(const Json &v)
{
    return json::qTextForm(v).toLower();
}

QString upper(const Json &v)
{
    return json::qTextForm(v).toUpper();
}

// Absent and null read as "".
std::string textOrEmpty(const Json &v)
{
    return v.is_null() ? std::string() : json::textForm(v);
}

} // namespace

void QuestionCardState::setAssetSource(AssetSource source)
{
    assetSource() = std::move(source);
    for (QuestionCardState *card : liveCards())
        card->rebuild();
}

Json QuestionCardState::paperAssets(qint64 paperId)
{
    // Calling an empty std::function throws std::bad_function_call, so a source that was never set
    // is answered here with an empty list.
    if (!assetSource())
        return Json::array();
    try {
        Json assets = assetSource()(paperId);
        return assets.is_array() ? assets : Json::array();
    } catch (const std::exception &e) {
        // A store that cannot be read shows the card without images.
        qCWarning(log::ui).noquote() << QStringLiteral("Assets of paper %1 unavailable: %2").arg(paperId).arg(QString::fromUtf8(e.what()));
        return Json::array();
    }
}

void QuestionCardState::assetsUpdated(qint64 paperId)
{
    // A card with its own asset list does not read the source, so rebuilding it would change
    // nothing.
    for (QuestionCardState *card : liveCards())
        if (card->m_paperId == paperId && !card->m_assets)
            card->rebuild();
}

QuestionCardState::QuestionCardState(QObject *parent) : QObject(parent)
{
    liveCards().insert(this);
    // Gives a card made in C++ its default rows at once. For one made by QML, classBegin() comes
    // after this and holds back further rebuilds until componentComplete().
    rebuild();
}

QuestionCardState::~QuestionCardState()
{
    liveCards().erase(this);
}

void QuestionCardState::setQuestion(const QVariant &question)
{
    m_questionVariant = question;
    emit questionChanged();
    // Text is parsed as JSON, and text that does not parse counts as an empty record, so the card
    // goes blank instead of keeping the previous question.
    if (question.metaType() == QMetaType::fromType<QString>()) {
        Json parsed;
        try {
            parsed = json::parse(question.toString().toStdString());
        } catch (const std::exception &) {
            parsed = Json::object();
        }
        setQuestionJson(parsed);
        return;
    }
    setQuestionJson(json::fromVariant(question));
}

void QuestionCardState::setQuestionJson(const Json &question)
{
    // Anything but an object becomes an empty record. The comparison below then ends the call for
    // an equal record, which also leaves the reload count as it was.
    const Json record = question.is_object() ? question : Json::object();
    if (record == m_question)
        return;
    // Must be read before the record and the count change. Going from question 5 after two reloads
    // to question 6 turns card_5_2 into card_6_0; a new record with the same number and a count
    // already at 0 keeps its identity.
    const QString before = identity();
    m_question = record;
    // A card built for another question starts its reload count again.
    m_refreshCount = 0;
    rebuild();
    emit refreshCountChanged();
    if (identity() != before)
        emit identityChanged();
}

void QuestionCardState::setPaperId(qint64 id)
{
    if (id == m_paperId)
        return;
    m_paperId = id;
    emit paperIdChanged();
    rebuild();
}

void QuestionCardState::setAssets(const QVariant &assets)
{
    m_assetsVariant = assets;
    const Json list = json::fromVariant(assets);
    // Unset or null hands the card back to the shared source. Any other value that is not a list
    // counts as an empty list, so the card then has no images and does not ask the source.
    if (!assets.isValid() || list.is_null())
        m_assets.reset();
    else
        m_assets = list.is_array() ? list : Json::array();
    emit assetsChanged();
    rebuild();
}

QString QuestionCardState::identity() const
{
    return QStringLiteral("card_") + json::qTextForm(json::at(m_question, "number")) + QLatin1Char('_')
           + QString::number(m_refreshCount);
}

QStringList QuestionCardState::optionKeys() const
{
    QStringList keys;
    for (const QVariant &row : m_options)
        keys << row.toMap().value(QStringLiteral("key")).toString();
    return keys;
}

void QuestionCardState::reload()
{
    setRefreshCount(m_refreshCount + 1);
    Notices::instance()->show(QStringLiteral("Reloading question components..."), 500);
}

void QuestionCardState::setRefreshCount(int count)
{
    m_refreshCount = count;
    emit refreshCountChanged();
    emit identityChanged();
}

bool QuestionCardState::reportError(const QString &communityUrl)
{
    const QUrl url(communityUrl.trimmed());
    QString error;
    // Tested first because an empty QUrl is also invalid and would otherwise be logged as an
    // invalid link.
    if (communityUrl.trimmed().isEmpty())
        error = QStringLiteral("no community link is configured");
    else if (!url.isValid())
        error = QStringLiteral("invalid link ") + communityUrl;
    else if (!UrlOpener::open(url))
        error = QStringLiteral("no application accepted ") + url.toString();
    if (error.isEmpty())
        return true;
    qCWarning(log::ui).noquote() << QStringLiteral("Could not launch WhatsApp Group: ") + error;
    return false;
}

void QuestionCardState::rebuild()
{
    // While QML is still assigning properties, each setter would trigger a rebuild from half-set
    // input; componentComplete() runs a single one instead.
    if (m_building)
        return;
    const Json paper = m_assets ? *m_assets : paperAssets(m_paperId);
    const std::vector<Json> assets = assetsForQuestion(m_question, paper);
    const OptionMap normalized = normalizeOptions(json::at(m_question, "options"));

    m_numberText = json::qTextForm(json::at(m_question, "number"));
    m_questionImages = questionImageAddresses(assets);
    const Json &stimulus = json::at(m_question, "shared_stimulus");
    m_passage = stimulus.is_null() ? QString() : json::qTextForm(stimulus).trimmed();
    const Json &text = json::at(m_question, "question");
    m_questionText = text.is_null() ? QString() : json::qTextForm(text).trimmed();

    // The rows are made anew each time, and contentChanged follows once all values are in place,
    // so a reader of one property sees it agree with the others.
    m_options.clear();
    for (const QString &key : optionKeysToRender(normalized, assets)) {
        m_options.append(QVariantMap{{QStringLiteral("key"), key},
                                     {QStringLiteral("text"), optionText(normalized, key)},
                                     {QStringLiteral("images"), optionImageAddresses(assets, key)}});
    }
    emit contentChanged();
}

std::optional<qint64> QuestionCardState::questionNumber(const Json &question)
{
    // Images are filed under the paper's own number, which a mock's renumbered
    // copy keeps beside the number it shows.
    return serviceQuestionNumber(question);
}

std::vector<Json> QuestionCardState::assetsForQuestion(const Json &question, const Json &paperAssets)
{
    std::vector<Json> kept;
    if (!paperAssets.is_array())
        return kept;
    const std::optional<qint64> number = questionNumber(question);
    if (!number)
        return kept;
    for (const Json &asset : paperAssets) {
        // A record without a readable question number belongs to no question,
        // not even one numbered -999.
        const std::optional<qint64> owner = json::intOf(json::at(asset, "question_number"));
        if (owner && *owner == *number)
            kept.push_back(asset);
    }
    return kept;
}

OptionMap QuestionCardState::normalizeOptions(const Json &options)
{
    // Two shapes are accepted: {"A": "x"} and [{"key": "A", "value": "x"}] both give A -> x. In
    // the list shape, elements that are not objects or have no key are skipped.
    OptionMap out;
    if (options.is_object()) {
        for (const auto &[key, value] : options.items())
            out.set(key, json::textForm(value));
    } else if (options.is_array()) {
        for (const Json &element : options) {
            if (!element.is_object())
                continue;
            const std::string key = textOrEmpty(json::at(element, "key"));
            if (!key.empty())
                out.set(key, textOrEmpty(json::at(element, "value")));
        }
    }
    return out;
}

QStringList QuestionCardState::optionKeysToRender(const OptionMap &options, const std::vector<Json> &questionAssets)
{
    // Gathers keys from the option texts and from option images, so an option that has only a
    // picture still gets a row. Texts under b and a plus an image for c give A, B, C.
    QStringList collected;
    for (const auto &[key, value] : options)
        collected << QString::fromStdString(key).toUpper();
    for (const Json &asset : questionAssets)
        if (lower(json::at(asset, "scope")) == QLatin1String("option"))
            collected << upper(json::at(asset, "option_key"));

    // This list fixes both the order and the range: keys beyond F are dropped, and duplicates
    // collapse into one row.
    static const QStringList order{"A", "B", "C", "D", "E", "F"};
    QStringList keys;
    for (const QString &key : order)
        if (collected.contains(key))
            keys << key;
    // With no usable key the card still shows rows A to D.
    if (keys.isEmpty())
        keys = order.mid(0, 4);
    return keys;
}

QString QuestionCardState::optionText(const OptionMap &options, const QString &key)
{
    // An option known only by its image is not in the map; find() then gives null and the text is
    // empty.
    const std::string *value = options.find(key.toStdString());
    return value ? QString::fromStdString(*value).trimmed() : QString();
}

QStringList QuestionCardState::questionImageAddresses(const std::vector<Json> &questionAssets)
{
    QStringList out;
    for (const Json &asset : questionAssets)
        if (lower(json::at(asset, "scope")) == QLatin1String("question"))
            out << imageAddress(asset);
    return out;
}

QStringList QuestionCardState::optionImageAddresses(const std::vector<Json> &questionAssets, const QString &key)
{
    QStringList out;
    for (const Json &asset : questionAssets)
        if (lower(json::at(asset, "scope")) == QLatin1String("option") && upper(json::at(asset, "option_key")) == key)
            out << imageAddress(asset);
    return out;
}

QString QuestionCardState::imageAddress(const Json &asset)
{
    const Json &url = json::at(asset, "asset_url");
    const QString text = url.is_null() ? QString() : json::qTextForm(url).trimmed();
    // The address has to be encoded whole, or an & in its own query would end the url parameter
    // early: a b&c becomes a%20b%26c.
    return ApiService::origin() + QStringLiteral("/image-proxy?url=") + encodeUriComponent(text);
}

QString QuestionCardState::encodeUriComponent(const QString &text)
{
    // Letters, digits and -_.~ stay by default; !*'() are left as well.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding("!*'()"));
}


} // namespace zorvane
