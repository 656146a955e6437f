#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace zorvane {

// Where the service is and where the students' community group lives. Each
// comes from the command line, then the environment, then the config file.
struct AppConfig
{
    QString serviceOrigin;      // empty: start the bundled demo service
    QString communityGroupUrl;
    QString error;              // set when a given value cannot be used

    static AppConfig resolve(const QStringList &arguments, const QProcessEnvironment &env, const QString &configFile);
    static QString defaultConfigFile();

    // Empty when origin can be used; otherwise the reason. Only loopback may
    // use plain http: the token travels in every request.
    static QString checkOrigin(const QString &origin);
    static bool isLoopbackHost(const QString &host);

    // The folder of everything the app keeps on the device: ZORVANE_DATA_DIR
    // when set (tests, screenshots, a second profile), else the platform's
    // app data folder.
    static QString dataDirectory();
};

} // namespace zorvane
