#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zorvane::test {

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

} // namespace zorvane::test
