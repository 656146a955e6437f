#include "url_opener.h"

#include <QDesktopServices>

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
    if (!url.isValid() || url.isEmpty())
        return false;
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
