/*
 * Fetches figures through the service's image proxy and keeps each as base64 text in the
 * preference store, under a hash of its published address. A separate index entry per paper lists
 * the addresses it uses, so papers can share one stored image. Saving updates the image and the
 * index together, and removal consults the other papers' indexes before it deletes.
 */
#include "paper_image_store.h"

#include "core/errors/errors.h"
#include "api_service.h"
#include "preferences.h"

#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>

namespace zorvane {

namespace {

constexpr int kImageTimeoutMs = 10000;

QStringList readIndex(qint64 paperId)
{
    QStringList out;
    // Outside the try on purpose: if a StoreError read as an empty index, save() would overwrite
    // the paper's list and removePaper() could delete images another paper uses.
    const std::optional<QString> text = Preferences::getString(PaperImageStore::indexKey(paperId));
    if (!text)
        return out;
    try {
        const Json list = json::parse(text->toStdString());
        if (list.is_array())
            for (const Json &url : list)
                if (url.is_string())
                    out << QString::fromStdString(url.get<std::string>());
    } catch (const std::exception &) {
    }
    return out;
}

void writeIndex(qint64 paperId, const QStringList &urls)
{
    Json list = Json::array();
    for (const QString &url : urls)
        list.push_back(url.toStdString());
    Preferences::setString(PaperImageStore::indexKey(paperId), QString::fromStdString(list.dump()));
}

QString publishedUrlOf(const Json &asset)
{
    const Json &url = json::at(asset, "asset_url");
    return url.is_null() ? QString() : json::qTextForm(url).trimmed();
}

} // namespace

// The hash gives a key of fixed length whatever the address holds, but one differing character
// gives another key. That is why publishedUrlOf() and the proxy branch of keyOf() both trim.
QString PaperImageStore::imageKey(const QString &publishedUrl)
{
    return QStringLiteral("paper_image_v1_")
        + QString::fromLatin1(QCryptographicHash::hash(publishedUrl.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString PaperImageStore::indexKey(qint64 paperId)
{
    return QStringLiteral("paper_images_v1_") + QString::number(paperId);
}

QString PaperImageStore::keyOf(const QString &tileAddress)
{
    const QUrl url = QUrl::fromEncoded(tileAddress.toUtf8());
    if (url.path().endsWith(QLatin1String("/image-proxy"))) {
        const QUrlQuery query(url);
        // Full decoding brings back the text that was hashed on saving: url=figs%2F1.png becomes
        // "figs/1.png". An address that is not the proxy's is taken as the published one.
        if (query.hasQueryItem(QStringLiteral("url")))
            return query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded).trimmed();
    }
    return tileAddress;
}

std::optional<QByteArray> PaperImageStore::read(const QString &tileAddress)
{
    try {
        const std::optional<QString> text = Preferences::getString(imageKey(keyOf(tileAddress)));
        if (!text)
            return std::nullopt;
        return QByteArray::fromBase64(text->toLatin1());
    } catch (const std::exception &) {
        // An unreadable store: the tile asks the service as it would without one.
        return std::nullopt;
    }
}

void PaperImageStore::save(qint64 paperId, const QString &publishedUrl, const QByteArray &bytes)
{
    // One transaction for both entries: an image stored without its index line could not be found
    // again by removePaper(). Saving the same address again replaces the bytes and leaves the
    // index as it is.
    Preferences::transaction([&] {
        Preferences::setString(imageKey(publishedUrl), QString::fromLatin1(bytes.toBase64()));
        QStringList index = readIndex(paperId);
        if (!index.contains(publishedUrl)) {
            index << publishedUrl;
            writeIndex(paperId, index);
        }
    });
}

// The parameters are taken by value because the coroutine's frame then owns them; references could
// dangle once it suspends.
QCoro::Task<PaperImageStore::Progress> PaperImageStore::download(qint64 paperId, std::vector<Json> assets,
                                                                 ProgressFn progress, std::function<bool()> shouldStop)
{
    QStringList urls;
    for (const Json &asset : assets) {
        const QString url = publishedUrlOf(asset);
        // Records that share an address count once: a, b, a gives a total of 2.
        if (!url.isEmpty() && !urls.contains(url))
            urls << url;
    }
    Progress state;
    state.total = int(urls.size());
    if (progress)
        progress(state);
    for (const QString &published : urls) {
        // Asked only between images, so a request already under way finishes and is saved. The
        // returned done then stays below total.
        if (shouldStop && shouldStop())
            break;
        const QUrl address = ApiService::originUrl({QStringLiteral("image-proxy")}, {{QStringLiteral("url"), published}});
        const HttpResponse response = co_await ApiService::send(HttpMethod::Get, address, {}, std::nullopt, kImageTimeoutMs,
                                                                    ApiService::kLargeAnswerCapBytes);
        if (response.statusCode != 200)
            throw AppError(QStringLiteral("An image of the paper could not be downloaded (%1).").arg(response.statusCode));
        save(paperId, published, response.body);
        ++state.done;
        // Counts the raw image; the base64 text in the store is about a third longer.
        state.bytes += response.body.size();
        if (progress)
            progress(state);
    }
    co_return state;
}

QStringList PaperImageStore::imagesOf(qint64 paperId)
{
    try {
        return readIndex(paperId);
    } catch (const std::exception &) {
        return {};
    }
}

// Sums decoded sizes. An address whose image is missing adds nothing, and an image shared by two
// papers counts in full for both.
qint64 PaperImageStore::storedBytes(qint64 paperId)
{
    qint64 total = 0;
    for (const QString &url : imagesOf(paperId))
        if (const std::optional<QByteArray> bytes = read(url))
            total += bytes->size();
    return total;
}

void PaperImageStore::removePaper(qint64 paperId)
{
    // Uses readIndex() rather than imagesOf(), so a store that cannot be read stops the removal
    // instead of looking like a paper without images.
    const QStringList mine = readIndex(paperId);
    QStringList shared;
    for (const QString &key : Preferences::keysWithPrefix(QStringLiteral("paper_images_v1_"))) {
        // The paper's own index must be left out, or all its images would count as shared and none
        // would be removed.
        if (key == indexKey(paperId))
            continue;
        // 16 is the length of "paper_images_v1_", so "paper_images_v1_42" gives 42.
        if (const std::optional<qint64> other = json::parseInt(key.mid(16).toStdString()))
            shared << readIndex(*other);
    }
    // With paper 1 using a and b, and paper 2 using b, removing paper 1 deletes a and its index
    // and keeps b.
    Preferences::transaction([&] {
        for (const QString &url : mine)
            if (!shared.contains(url))
                Preferences::remove(imageKey(url));
        Preferences::remove(indexKey(paperId));
    });
}

} // namespace zorvane
