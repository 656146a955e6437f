/*
 * Serves the licence page from a JSON array compiled into the app. One shared list, parsed on
 * first use, backs both the summaries and the full texts, so an index into one is an index into
 * the other.
 */
#include "licences_screen_state.h"

#include "core/errors/log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zorvane {

namespace {

QVariantList readList()
{
    QFile file(QStringLiteral(":/zorvane/licences/licences.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(log::ui, "The licence list is missing from the app");
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // Valid JSON with another top level, such as an object, is refused here too.
    if (!doc.isArray()) {
        qCWarning(log::ui, "The licence list does not read: %s", qPrintable(error.errorString()));
        return {};
    }
    return doc.array().toVariantList();
}

} // namespace

LicencesScreenState::LicencesScreenState(QObject *parent) : QObject(parent) {}

const QVariantList &LicencesScreenState::all()
{
    // Read once: the texts are 150 kB and never change while the app runs.
    static const QVariantList list = readList();
    return list;
}

QVariantList LicencesScreenState::components() const
{
    QVariantList shown;
    shown.reserve(all().size());
    for (const QVariant &entry : all()) {
        QVariantMap map = entry.toMap();
        // Removes the text from a copy; the shared list keeps it.
        map.remove(QStringLiteral("text"));
        shown.append(map);
    }
    return shown;
}

QString LicencesScreenState::licenceText(int index) const
{
    if (index < 0 || index >= all().size())
        return {};
    return all().at(index).toMap().value(QStringLiteral("text")).toString();
}

} // namespace zorvane
