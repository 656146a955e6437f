// The sign-in token against a keyring that takes every call and never
// answers, on a private session bus: reading and saving give up within the
// time limit and go on with the file, and signing out fails visibly rather
// than leaving a token behind in a keyring that may still hold it.
#include "core/errors/errors.h"
#include "core/services/token_store.h"
#include "support/await.h"
#include "support/test_env.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace zorvane;
using namespace std::chrono_literals;

namespace {

// Owns the keyring's name and object, takes every call, answers none.
class SilentKeyring : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        calls << message.member();
        return true;
    }
    QStringList calls;
};

constexpr auto kLimit = 300ms;

} // namespace

class TstKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        QVERIFY2(m_bus.waitForStarted(5000), "dbus-daemon did not start");
        QVERIFY(m_bus.waitForReadyRead(5000));
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Read when the app first reaches for the session bus, which is below.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // A KDE session, whose keyring the store then asks for on the bus.
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        qputenv("KDE_SESSION_VERSION", "5");

        m_keyringBus = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("silentKeyring"));
        QVERIFY(m_keyringBus.isConnected());
        QVERIFY(m_keyringBus.registerService(QStringLiteral("org.kde.kwalletd5")));
        QVERIFY(m_keyringBus.registerVirtualObject(QStringLiteral("/modules/kwalletd5"), &m_keyring,
                                                   QDBusConnection::SubPath));
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.kde.kwalletd5")));
        TokenStore::setKeyringTimeLimit(kLimit);
    }
    void cleanupTestCase()
    {
        TokenStore::setKeyringTimeLimit(5000ms);
        QDBusConnection::disconnectFromBus(QStringLiteral("silentKeyring"));
        m_bus.terminate();
        m_bus.waitForFinished(3000);
    }
    void init()
    {
        m_env = std::make_unique<test::TestEnv>();
        // The test environment keeps tokens in a file; these ask the keyring first.
        TokenStore::setBackend(TokenStore::Backend::Automatic);
        m_keyring.calls.clear();
        m_clock.start();
    }
    void cleanup()
    {
        TokenStore::setBackend(TokenStore::Backend::File);
        m_env.reset();
    }

    void readFallsBackToTheFile()
    {
        writeTokenFile("tok-from-file");
        const std::optional<QString> token = test::await(TokenStore::read());
        checkGaveUpInTime();
        QCOMPARE(token.value_or(QString()), QStringLiteral("tok-from-file"));
    }

    void saveFallsBackToTheFile()
    {
        test::await(TokenStore::save(QStringLiteral("tok-new")));
        checkGaveUpInTime();
        QFile file(TokenStore::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("tok-new"));
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    }

    void signOutFailsVisibly()
    {
        writeTokenFile("tok-kept");
        QString error;
        try {
            test::await(TokenStore::clear());
        } catch (const std::exception &e) {
            error = displayText(e);
        }
        checkGaveUpInTime();
        QVERIFY2(error.contains(QStringLiteral("did not answer in time")), qPrintable(error));
        QVERIFY(error.contains(QStringLiteral("may still be stored")));
    }

private:
    void writeTokenFile(const QByteArray &token)
    {
        QFile file(TokenStore::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(token);
    }
    // The keyring was asked and the store moved on once the limit passed,
    // not after the bus's own 25-second call timeout.
    void checkGaveUpInTime()
    {
        QVERIFY2(!m_keyring.calls.isEmpty(), "the keyring was never asked");
        // A timer may fire a little early; the bus's own limit is 25 s.
        QVERIFY2(m_clock.elapsed() >= qint64(kLimit.count()) * 9 / 10, qPrintable(QString::number(m_clock.elapsed())));
        QVERIFY2(m_clock.elapsed() < 10000, qPrintable(QString::number(m_clock.elapsed())));
    }

    QProcess m_bus;
    QDBusConnection m_keyringBus{QString()};
    SilentKeyring m_keyring;
    std::unique_ptr<test::TestEnv> m_env;
    QElapsedTimer m_clock;
};

QTEST_MAIN(TstKeyring)
#include "tst_keyring.moc"
