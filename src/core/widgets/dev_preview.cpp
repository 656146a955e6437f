/*
 * Turns the ZORVANE_PREVIEW variable, trimmed and in any letter case, into a route name.
 */
#include "dev_preview.h"

#include <QtGlobal>

namespace zorvane {

QString DevPreview::route() const
{
    const QString name = qEnvironmentVariable("ZORVANE_PREVIEW").trimmed().toLower();
    if (name == QLatin1String("card"))
        return QStringLiteral("cardPreview");
    return {};
}

} // namespace zorvane
