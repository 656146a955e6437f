/*
 * Tests the Preferences key-value store on real SQLite files: reopening, journal mode, a file that
 * is no database, rollback and prefix listing. The store is static and shared by the whole
 * process, so init hands each test an unused path, the test opens it, and cleanup closes it even
 * when a check failed halfway. Two tests also look at the file behind the store's back, one
 * through the SQLite API and one by comparing bytes.
 */
#include "core/services/preferences.h"

#include <QtTest>
#include <sqlite3.h>

using namespace zorvane;

class TstPreferences : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The counter rises before use, giving p1.sqlite, p2.sqlite and so on, so no rows or
        // journal files carry over between tests.
        m_path = m_dir.filePath(QStringLiteral("p%1.sqlite").arg(++m_count));
    }
    // Closing has to tolerate a store that is already closed, since unreadableFileIsLeftAlone
    // closes it itself.
    void cleanup() { Preferences::close(); }

    void valuesSurviveReopening()
    {
        QVERIFY(Preferences::open(m_path));
        QVERIFY(Preferences::isPersistent());
        Preferences::setString("theme_mode", "dark");
        Preferences::setBool("onboarding_done_v1", true);
        Preferences::setString("gone", "x");
        Preferences::remove("gone");
        Preferences::setString("theme_mode", "system"); // overwrite
        // Without this close the checks below could be answered from memory and prove nothing
        // about the file.
        Preferences::close();

        QVERIFY(Preferences::open(m_path));
        QCOMPARE(Preferences::getString("theme_mode"), std::optional<QString>("system"));
        QCOMPARE(Preferences::getBool("onboarding_done_v1"), std::optional<bool>(true));
        QCOMPARE(Preferences::getString("gone"), std::nullopt);
        QCOMPARE(Preferences::getString("never"), std::nullopt);
        // A value is read only as the type it was written as.
        QCOMPARE(Preferences::getBool("theme_mode"), std::nullopt);
        QCOMPARE(Preferences::getString("onboarding_done_v1"), std::nullopt);
    }

    void usesWriteAheadLog()
    {
        QVERIFY(Preferences::open(m_path));
        Preferences::setString("k", "v");
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        // The text belongs to the statement and dies with it, so it is copied before
        // sqlite3_finalize.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), QByteArray("wal"));
        // The statement goes first: sqlite3_close refuses to close a connection that still has
        // one.
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    void unreadableFileIsLeftAlone()
    {
        // The file needs content, because SQLite opens an empty file as a new database.
        const QByteArray garbage = QByteArray("this is not a database, it is a student's note\n").repeated(200);
        {
            // Leaving this scope closes the file and flushes the text before Preferences::open
            // looks at it.
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        }
        QVERIFY(!Preferences::open(m_path));
        QVERIFY(!Preferences::isPersistent());
        // The process goes on with an empty store that works...
        QCOMPARE(Preferences::getString("theme_mode"), std::nullopt);
        Preferences::setString("theme_mode", "dark");
        QCOMPARE(Preferences::getString("theme_mode"), std::optional<QString>("dark"));
        Preferences::close();
        // ...and the file holds exactly what it held.
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), garbage);
        QVERIFY(!QFile::exists(m_path + "-wal"));
    }

    void transactionRollsBackOnFailure()
    {
        QVERIFY(Preferences::open(m_path));
        Preferences::setString("history", "[1]");
        // The exception must reach the caller after the write is undone, so the history goes from
        // [1,2] back to [1].
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Preferences::transaction([] {
            Preferences::setString("history", "[1,2]");
            throw std::runtime_error("disk full");
        }));
        QCOMPARE(Preferences::getString("history"), std::optional<QString>("[1]"));
        // This also shows that the failed transaction was ended, as a new one can begin and
        // commit.
        Preferences::transaction([] { Preferences::setString("history", "[1,2,3]"); });
        QCOMPARE(Preferences::getString("history"), std::optional<QString>("[1,2,3]"));
    }

    void prefixListingTreatsWildcardsLiterally()
    {
        QVERIFY(Preferences::open(m_path));
        Preferences::setString("exam_state_1", "a");
        Preferences::setString("exam_state_2", "b");
        // In an SQL LIKE pattern an underscore matches any single character, so an unescaped
        // "exam_state_" would list this key too.
        Preferences::setString("examXstate_3", "c");
        Preferences::setString("theme_mode", "d");
        QCOMPARE(Preferences::keysWithPrefix("exam_state_"), QStringList({"exam_state_1", "exam_state_2"}));
        // As a wildcard the percent sign would match the three exam keys; taken literally it
        // matches none.
        QCOMPARE(Preferences::keysWithPrefix("exam%"), QStringList());
    }

private:
    // Removed with its contents when the test object is destroyed, after the last cleanup has
    // closed the store.
    QTemporaryDir m_dir;
    QString m_path;
    int m_count = 0;
};

QTEST_GUILESS_MAIN(TstPreferences)
#include "tst_preferences.moc"
