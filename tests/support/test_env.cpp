/*
 * Points the app's global stores at a temporary directory and, on request, its API calls at a
 * scripted server. These settings are process-wide, so one environment should live at a time.
 */
#include "test_env.h"

#include "core/services/api_service.h"
#include "core/services/preferences.h"
#include "core/services/token_store.h"

#include "scripted_server.h"

#include <QStandardPaths>

namespace zorvane::test {

TestEnv::TestEnv() : m_dir(std::make_unique<QTemporaryDir>())
{
    QStandardPaths::setTestModeEnabled(true);
    Preferences::open(file(QStringLiteral("preferences.sqlite")));
    TokenStore::setBackend(TokenStore::Backend::File);
    TokenStore::setFilePath(file(QStringLiteral("auth_token")));
}

TestEnv::~TestEnv()
{
    // Runs before m_dir is destroyed, so the database is closed when its directory is removed.
    Preferences::close();
}

bool startScriptedService(std::unique_ptr<TestEnv> &env, std::unique_ptr<ScriptedServer> &server)
{
    // The old store closes before the new one opens; the two share one connection.
    server.reset();
    // Assigning over a live environment would run its destructor last and close the new store.
    env.reset();
    env = std::make_unique<TestEnv>();
    server = std::make_unique<ScriptedServer>();
    if (!server->listen())
        return false;
    ApiService::setOrigin(server->origin());
    return true;
}

} // namespace zorvane::test
