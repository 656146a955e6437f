#include "token_store.h"
#include "core/errors/log.h"

#include "core/errors/errors.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace zorvane {

namespace {

const QString kService = QStringLiteral("zorvane-cbt");
const QString kKey = QStringLiteral("auth_token");

TokenStore::Backend g_backend = TokenStore::Backend::Automatic;
QString g_filePath;
bool g_warned = false;

bool useFile()
{
    if (g_backend == TokenStore::Backend::File)
        return true;
    if (g_backend == TokenStore::Backend::Keychain)
        return false;
    // Without a session bus no Secret Service can answer; asking would only
    // time out, so go straight to the file.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        g_backend = TokenStore::Backend::File;
        return true;
    }
    return false;
}

void fallBackToFile(const QString &why)
{
    g_backend = TokenStore::Backend::File;
    if (!g_warned) {
        g_warned = true;
        qCWarning(log::auth, "No secure credential store available (%s); the sign-in token is kept in a file readable only by this user.",
                qPrintable(why));
    }
}

// Only a keyring that is not there counts as none. Any other failure (locked,
// refused, broken) is reported: quietly going on would, on sign-out, leave the
// token in the keyring for the next person at a shared computer.
bool isBackendMissing(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented;
}

// A keyring that does not answer within this time is given up on.
std::chrono::milliseconds g_keyringTimeLimit{5000};
const QString kKeyringLate = QStringLiteral("The credential store did not answer in time");

struct KeyringLate
{
};

std::optional<QString> readFile()
{
    QFile f(TokenStore::filePath());
    if (!f.exists())
        return std::nullopt;
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Could not read the stored sign-in: ") + f.errorString());
    return QString::fromUtf8(f.readAll());
}

void writeFile(const QString &token)
{
    const QString path = TokenStore::filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    // Permissions are set before any byte of the token is written.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw AppError(QStringLiteral("Could not store the sign-in: ") + f.errorString());
    f.write(token.toUtf8());
    if (!f.commit())
        throw AppError(QStringLiteral("Could not store the sign-in: ") + f.errorString());
}

void removeFile()
{
    QFile f(TokenStore::filePath());
    if (f.exists() && !f.remove())
        throw AppError(QStringLiteral("Could not remove the stored sign-in: ") + f.errorString());
}

struct JobDeleter
{
    void operator()(QKeychain::Job *j) const { j->deleteLater(); }
};
template<typename JobT>
using JobPtr = std::unique_ptr<JobT, JobDeleter>;

QCoro::Task<QKeychain::Error> runJob(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    job->setKey(kKey);
    job->start();
    // A credential store that never answers must not hold sign-in or a submission.
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, g_keyringTimeLimit);
    if (!finished)
        throw KeyringLate{};
    co_return job->error();
}

} // namespace

void TokenStore::setBackend(Backend backend)
{
    g_backend = backend;
}

void TokenStore::setKeyringTimeLimit(std::chrono::milliseconds limit)
{
    g_keyringTimeLimit = limit;
}

void TokenStore::setFilePath(const QString &path)
{
    g_filePath = path;
}

QString TokenStore::filePath()
{
    if (!g_filePath.isEmpty())
        return g_filePath;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/auth_token");
}

QCoro::Task<std::optional<QString>> TokenStore::read()
{
    if (!useFile()) {
        JobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(kService));
        std::optional<QKeychain::Error> err;
        try {
            err = co_await runJob(job.get());
        } catch (const KeyringLate &) {
            fallBackToFile(kKeyringLate);
        }
        if (err == QKeychain::NoError)
            co_return job->textData();
        // None in the keyring: one written while the keyring was away may be in the file.
        if (err && *err != QKeychain::EntryNotFound) {
            if (!isBackendMissing(*err))
                throw AppError(job->errorString());
            fallBackToFile(job->errorString());
        }
    }
    co_return readFile();
}

QCoro::Task<void> TokenStore::save(QString token)
{
    if (!useFile()) {
        JobPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(kService));
        job->setTextData(token);
        std::optional<QKeychain::Error> err;
        try {
            err = co_await runJob(job.get());
        } catch (const KeyringLate &) {
            fallBackToFile(kKeyringLate);
        }
        if (err == QKeychain::NoError)
            co_return;
        if (err) {
            if (!isBackendMissing(*err))
                throw AppError(job->errorString());
            fallBackToFile(job->errorString());
        }
    }
    writeFile(token);
}

QCoro::Task<void> TokenStore::clear()
{
    if (!useFile()) {
        JobPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(kService));
        QKeychain::Error err = QKeychain::NoError;
        try {
            err = co_await runJob(job.get());
        } catch (const KeyringLate &) {
            // The token may still be in the keyring: signing out must not look done.
            throw AppError(kKeyringLate + QStringLiteral("; the sign-in may still be stored on this computer."));
        }
        if (err == QKeychain::NoError || err == QKeychain::EntryNotFound) {
            // A token written while the keyring was away may still sit in the file.
            removeFile();
            co_return;
        }
        if (!isBackendMissing(err))
            throw AppError(job->errorString());
        fallBackToFile(job->errorString());
    }
    removeFile();
}

} // namespace zorvane
