#include "url_opener.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace zorvane {

namespace {
UrlOpener::Handler &handler()
{
    static UrlOpener::Handler h;
    return h;
}
} // namespace

bool UrlOpener::open(const QUrl &url)
{
    // Everything the app links to is a web page. A link from content or the
    // service naming another scheme (file:, smb:, a custom handler) could make
    // the desktop run or fetch something the student never meant to open.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isEmpty() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return false;
    try {
        return handler() ? handler()(url) : QDesktopServices::openUrl(url);
    } catch (const std::exception &) {
        return false;
    }
}

bool UrlOpener::openFolder(const QString &path)
{
    const QFileInfo folder(path);
    if (path.isEmpty() || !folder.isDir())
        return false;
    const QUrl url = QUrl::fromLocalFile(folder.absoluteFilePath());
    try {
        return handler() ? handler()(url) : QDesktopServices::openUrl(url);
    } catch (const std::exception &) {
        return false;
    }
}

void UrlOpener::setHandler(Handler h)
{
    handler() = std::move(h);
}

} // namespace zorvane
