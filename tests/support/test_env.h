#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zorvane::test {

class ScriptedServer;

// A private data directory for one test: the preference store and the token
// file live in it, so tests never touch the user's own data.
class TestEnv
{
public:
    TestEnv();
    ~TestEnv();
    QString path() const { return m_dir->path(); }
    QString file(const QString &name) const { return m_dir->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A new data directory and a listening scripted service that the app's
// requests go to, in place of whatever ENV and SERVER held. False when the
// server could not listen.
bool startScriptedService(std::unique_ptr<TestEnv> &env, std::unique_ptr<ScriptedServer> &server);

} // namespace zorvane::test
