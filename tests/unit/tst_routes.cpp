#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(ZorvanePlugin)

using namespace zorvane;

// A route name that resolves to no file lands the student on a placeholder
// page, and nothing fails until someone taps that button.
class TstRoutes : public QObject
{
    Q_OBJECT

private slots:
    void everyRouteHasItsScreenInTheModule()
    {
        QSet<QString> seen;
        for (const auto &[route, file] : routes::files()) {
            QVERIFY2(!seen.contains(route), qPrintable(route + " is listed twice"));
            seen.insert(route);
            QVERIFY2(QFile::exists(QStringLiteral(":/qt/qml/Zorvane/") + file),
                     qPrintable(route + " -> " + file + " is not in the QML module"));
            QCOMPARE(Navigator::instance()->fileOf(route), file);
        }
    }

    void everyRouteTheScreensNameIsKnown()
    {
        // Written without a raw string: moc cannot read one inside a macro.
        const QRegularExpression call(
            QStringLiteral("Navigator\\.(?:push|replace|pushAndRemoveAll)\\(\\s*\"([^\"]*)\""));
        int calls = 0;
        QDirIterator it(QStringLiteral(":/qt/qml/Zorvane"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (auto m = call.globalMatch(text); m.hasNext();) {
                const QString route = m.next().captured(1);
                ++calls;
                QVERIFY2(!routes::fileOf(route).isEmpty(), qPrintable(path + " pushes unknown route " + route));
            }
        }
        // The settings screen opens the downloads by name; if no call is found
        // the pattern above no longer matches how screens navigate.
        QVERIFY(calls > 0);
    }

    void anUnknownNameResolvesToNothingAndSaysSo()
    {
        QTest::ignoreMessage(QtWarningMsg, "Unknown route examReveiw");
        QVERIFY(Navigator::instance()->fileOf(QStringLiteral("examReveiw")).isEmpty());
    }
};

QTEST_MAIN(TstRoutes)
#include "tst_routes.moc"
