/*
 * Settles the service origin and the community link by taking the first value that is not blank
 * from the command line, the environment, then the ini file, and checks the origin's form and
 * scheme. resolve() reports a refused origin instead of throwing: serviceOrigin keeps the refused
 * text and error holds the reason, so look at error before using it.
 */
#include "app_config.h"

#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace zorvane {

namespace {

const QString kDefaultCommunity = QStringLiteral("https://chat.whatsapp.com/ZorvaneCBTStudents");

// Accepts both "--name value" and "--name=value", and the first match wins. The next argument is
// taken as the value even if it starts with a dash. A bare name at the very end has no value and
// gives an empty text, as a missing option does.
QString argValue(const QStringList &args, const QString &name)
{
    const QString prefix = name + QLatin1Char('=');
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == name && i + 1 < args.size())
            return args[i + 1];
        if (args[i].startsWith(prefix))
            return args[i].mid(prefix.size());
    }
    return {};
}

// A value of spaces alone counts as absent, so a blank environment variable does not hide the one
// in the config file.
QString firstNonEmpty(std::initializer_list<QString> values)
{
    for (const QString &v : values)
        if (!v.trimmed().isEmpty())
            return v.trimmed();
    return {};
}

} // namespace

QString AppConfig::defaultConfigFile()
{
    // The location depends on the application's name, so that has to be set before this is called.
    // The same holds for dataDirectory().
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/zorvane-cbt.ini");
}

QString AppConfig::dataDirectory()
{
    const QString fromEnv = qEnvironmentVariable("ZORVANE_DATA_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool AppConfig::isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

QString AppConfig::checkOrigin(const QString &origin)
{
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("The service origin \"%1\" is not a valid address.").arg(origin);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("The service origin \"%1\" must start with https://.").arg(origin);
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return QStringLiteral("The service origin \"%1\" must be a scheme and host only, without a path.").arg(origin);
    if (url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return QStringLiteral("The service origin \"%1\" must be a scheme and host only.").arg(origin);
    if (scheme == QLatin1String("http") && !isLoopbackHost(url.host()))
        return QStringLiteral("The service origin \"%1\" must use https: only this computer's own address may use plain http.").arg(origin);
    return {};
}

AppConfig AppConfig::resolve(const QStringList &arguments, const QProcessEnvironment &env, const QString &configFile)
{
    QString fileOrigin, fileCommunity;
    if (!configFile.isEmpty()) {
        QSettings settings(configFile, QSettings::IniFormat);
        fileOrigin = settings.value(QStringLiteral("service_origin")).toString();
        fileCommunity = settings.value(QStringLiteral("community_url")).toString();
    }
    AppConfig config;
    config.serviceOrigin = firstNonEmpty({argValue(arguments, QStringLiteral("--service-origin")),
                                          env.value(QStringLiteral("ZORVANE_SERVICE_ORIGIN")), fileOrigin});
    while (config.serviceOrigin.endsWith(QLatin1Char('/')))
        config.serviceOrigin.chop(1);
    config.communityGroupUrl = firstNonEmpty({argValue(arguments, QStringLiteral("--community-url")),
                                              env.value(QStringLiteral("ZORVANE_COMMUNITY_URL")), fileCommunity, kDefaultCommunity});
    // An empty origin is a valid choice, but checkOrigin() would refuse it for having no host.
    if (!config.serviceOrigin.isEmpty())
        config.error = checkOrigin(config.serviceOrigin);
    return config;
}

} // namespace zorvane
