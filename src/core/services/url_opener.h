#pragma once

#include <QUrl>
#include <functional>

namespace zorvane {

// Hands a link to the application the desktop has registered for it. Tests
// put their own handler in place so nothing is launched.
class UrlOpener
{
public:
    using Handler = std::function<bool(const QUrl &)>;
    // Whether the desktop accepted the link; a thrown failure counts as no.
    // Only http and https links with a host are handed on.
    static bool open(const QUrl &url);
    // A folder of the app's own on this computer, shown in the desktop's file
    // manager; false when it does not exist or nothing opened it.
    static bool openFolder(const QString &path);
    static void setHandler(Handler handler);
};

} // namespace zorvane
