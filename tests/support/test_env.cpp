#include "test_env.h"

#include "core/services/preferences.h"
#include "core/services/token_store.h"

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
    Preferences::close();
}

} // namespace zorvane::test
