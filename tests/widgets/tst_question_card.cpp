/*
 * Checks the logic behind a question card without drawing it: which option rows it offers, which
 * images belong to it, how their addresses are built, and what reload and report do. Questions and
 * assets go in as JSON or as QML-style values, and the results are read back from
 * QuestionCardState. The service origin, the asset source and the link opener are static and
 * shared by all cards, so init() resets the first two and the report test clears the opener
 * itself. The expected addresses depend on the origin set in init().
 */
#include "core/services/api_service.h"
#include "core/widgets/question_card_state.h"
#include "core/services/url_opener.h"
#include "core/widgets/notices.h"

// (moc reads "//" inside raw strings as a comment, so addresses are written as plain strings.)
#include <QSignalSpy>
#include <QtTest>

using namespace zorvane;

namespace {

Json j(const char *text)
{
    return Json::parse(text);
}

// Writes the entries in the map's own order, so a comparison with a list checks positions as well
// as values.
QStringList keysOf(const OptionMap &map)
{
    QStringList out;
    for (const auto &[key, value] : map)
        out << QString::fromStdString(key) + "=" + QString::fromStdString(value);
    return out;
}

} // namespace

class TstQuestionCard : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Must be set before an address is built, because the expected strings below begin with
        // this origin.
        ApiService::setOrigin("https://svc.test");
        QuestionCardState::setAssetSource({});
    }

    // The rows a card draws for a record and its paper's assets: key and text.
    void rows_data()
    {
        QTest::addColumn<QByteArray>("question");
        QTest::addColumn<QByteArray>("assets");
        QTest::addColumn<QStringList>("rows");

        // The text of A arrives as " one " and is drawn as "one", so surrounding spaces are
        // trimmed.
        QTest::newRow("object A-D") << QByteArray(R"({"number":1,"options":{"A":" one ","B":"two","C":"3","D":"four"}})")
                                    << QByteArray("[]") << QStringList{"A:one", "B:two", "C:3", "D:four"};
        // E comes first in the record but last on the card: rows follow the letters and not the
        // order of the object.
        QTest::newRow("object with E") << QByteArray(R"({"number":1,"options":{"E":"e","A":"a","B":"b","C":"c","D":"d"}})")
                                       << QByteArray("[]") << QStringList{"A:a", "B:b", "C:c", "D:d", "E:e"};
        // In an object, a null value is drawn as the word "null"; in the list form below, a null
        // value gives an empty text.
        QTest::newRow("object, non-text values") << QByteArray(R"({"number":1,"options":{"A":5,"B":null,"C":true}})")
                                                 << QByteArray("[]") << QStringList{"A:5", "B:null", "C:true"};
        QTest::newRow("list") << QByteArray(R"({"number":1,"options":[{"key":"A","value":"a"},{"key":"B","value":"b"},
                                  {"key":"C","value":"c"},{"key":"D","value":null}]})")
                              << QByteArray("[]") << QStringList{"A:a", "B:b", "C:c", "D:"};
        // Three of the five entries are passed over: one with an empty key, one with no key and
        // one that is not an object. The rows around them keep their order.
        QTest::newRow("list, empty key skipped") << QByteArray(R"({"number":1,"options":[{"key":"","value":"x"},
                                  {"key":"A","value":"a"},{"value":"y"},"junk",{"key":"B","value":"b"}]})")
                                                 << QByteArray("[]") << QStringList{"A:a", "B:b"};
        // Without usable options the card still offers four blank rows, A to D, so that a student
        // can answer.
        QTest::newRow("absent") << QByteArray(R"({"number":1})") << QByteArray("[]")
                                << QStringList{"A:", "B:", "C:", "D:"};
        QTest::newRow("not a list or object") << QByteArray(R"({"number":1,"options":"A,B"})") << QByteArray("[]")
                                              << QStringList{"A:", "B:", "C:", "D:"};
        // Option keys are matched in upper case only. None of these match, so the result is the
        // same four blank rows as for a record without options.
        QTest::newRow("lower-case keys") << QByteArray(R"({"number":1,"options":{"a":"x","b":"y","c":"z","d":"w"}})")
                                         << QByteArray("[]") << QStringList{"A:", "B:", "C:", "D:"};
        // The scope is matched in any letter case and the key "e" becomes E. The new row has no
        // text, as only its image is known.
        QTest::newRow("option asset e adds row E")
            << QByteArray(R"({"number":3,"options":{"A":"a","B":"b","C":"c","D":"d"}})")
            << QByteArray("[{\"scope\":\"Option\",\"question_number\":3,\"option_key\":\"e\",\"asset_url\":\"e.png\"}]")
            << QStringList{"A:a", "B:b", "C:c", "D:d", "E:"};
        QTest::newRow("option asset of another question adds nothing")
            << QByteArray(R"({"number":3,"options":{"A":"a","B":"b"}})")
            << QByteArray(R"([{"scope":"option","question_number":4,"option_key":"E","asset_url":"u"}])")
            << QStringList{"A:a", "B:b"};
        // F is the last letter that gets a row; G is dropped although the record has a text for
        // it.
        QTest::newRow("F drawn, G never") << QByteArray(R"({"number":1,"options":{"G":"g","F":"f","A":"a"}})")
                                          << QByteArray("[]") << QStringList{"A:a", "F:f"};
    }
    void rows()
    {
        QFETCH(QByteArray, question);
        QFETCH(QByteArray, assets);
        QFETCH(QStringList, rows);
        QuestionCardState state;
        const Json paperAssets = Json::parse(assets.constData());
        // The assets are captured by value because the source is stored statically and outlives
        // this function; it is replaced only by a later setAssetSource().
        QuestionCardState::setAssetSource([paperAssets](qint64) { return paperAssets; });
        state.setQuestion(QString::fromUtf8(question));
        QStringList got;
        // Each row is a map, the form QML reads. Only key and text are compared here; the images
        // are checked in cardContent().
        for (const QVariant &row : state.options()) {
            const QVariantMap m = row.toMap();
            got << m.value("key").toString() + ":" + m.value("text").toString();
        }
        QCOMPARE(got, rows);
    }

    // The normalised map itself keeps positions: a repeated key keeps its first place.
    void normalizeKeepsFirstPlace()
    {
        // Traced through the list: B takes the first place with 1, A the second with 2, then the
        // second B changes the first place to 3. The entry with a null key is dropped, which
        // leaves B=3, A=2.
        const OptionMap m = QuestionCardState::normalizeOptions(
            j(R"([{"key":"B","value":"1"},{"key":"A","value":"2"},{"key":"B","value":"3"},{"key":null,"value":"4"}])"));
        QCOMPARE(keysOf(m), (QStringList{"B=3", "A=2"}));
        // Normalising neither sorts nor changes the case of keys: D stays first and "a" stays
        // lower case. Choosing the letters to draw is a later step, seen in rows().
        const OptionMap o = QuestionCardState::normalizeOptions(j(R"({"D":"d","a":"x","B":null})"));
        QCOMPARE(keysOf(o), (QStringList{"D=d", "a=x", "B=null"}));
    }

    void assetMatching_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QStringList>("questionImages");
        QTest::addColumn<QByteArray>("original"); // a mock's record keeps the paper's number here
        QTest::newRow("number 5") << QByteArray("5") << QStringList{"int", "text"} << QByteArray("null");
        // A number written as text matches like a plain number, on the question's side here and on
        // the asset's side in the paper below.
        QTest::newRow("number \"5\"") << QByteArray("\"5\"") << QStringList{"int", "text"} << QByteArray("null");
        QTest::newRow("number 6") << QByteArray("6") << QStringList{} << QByteArray("null");
        // A question without a number gets no images, not even the asset that has no number
        // either; two missing numbers do not count as equal.
        QTest::newRow("number absent") << QByteArray("null") << QStringList{} << QByteArray("null");
        QTest::newRow("number -999") << QByteArray("-999") << QStringList{} << QByteArray("null");
        // When original_number is present it decides alone: shown as 1 but taken from 5, the
        // question gets the images of 5. The next row is the reverse: shown as 5, it must not get
        // them.
        QTest::newRow("shown as 1, paper's 5") << QByteArray("1") << QStringList{"int", "text"} << QByteArray("5");
        QTest::newRow("shown as 5, paper's 6") << QByteArray("5") << QStringList{} << QByteArray("6");
    }
    void assetMatching()
    {
        QFETCH(QByteArray, number);
        QFETCH(QStringList, questionImages);
        // For question 5 the first two entries match as question images. The entry without a
        // number, "5.0" and "abc" do not, so a number in text form has to be a whole number to
        // count.
        const Json paper = j(R"([
            {"scope":"question","question_number":5,"asset_url":"int"},
            {"scope":"QUESTION","question_number":"5","asset_url":"text"},
            {"scope":"question","asset_url":"none"},
            {"scope":"question","question_number":"5.0","asset_url":"fraction"},
            {"scope":"question","question_number":"abc","asset_url":"junk"},
            {"scope":"option","question_number":5,"option_key":"a","asset_url":"opt"}])");
        Json question = Json::object();
        // The key is left out altogether for "null", so the row tests a missing number and not a
        // null one.
        if (number != "null")
            question["number"] = Json::parse(number.constData());
        QFETCH(QByteArray, original);
        if (original != "null")
            question["original_number"] = Json::parse(original.constData());
        // Matching is split in two: this call keeps the assets of one question, and the address
        // functions then pick from them by scope and option key.
        const std::vector<Json> kept = QuestionCardState::assetsForQuestion(question, paper);
        QStringList expected;
        // The addresses are expected in the order of the paper's list, "int" before "text".
        for (const QString &name : questionImages)
            expected << "https://svc.test/image-proxy?url=" + name;
        QCOMPARE(QuestionCardState::questionImageAddresses(kept), expected);
        // Option images follow the same matching, with the key compared in upper case.
        QCOMPARE(QuestionCardState::optionImageAddresses(kept, "A").size(), questionImages.isEmpty() ? 0 : 1);
    }

    void proxyAddress_data()
    {
        QTest::addColumn<QByteArray>("asset");
        QTest::addColumn<QString>("address");
        // Outer spaces are trimmed before encoding, while the inner one becomes %20. Colon and
        // slashes are encoded too, because the whole address travels as one query value.
        QTest::newRow("colon, slashes, space")
            << QByteArray("{\"asset_url\":\"  https://cdn.example.com/img/a b.png  \"}")
            << "https://svc.test/image-proxy?url=https%3A%2F%2Fcdn.example.com%2Fimg%2Fa%20b.png";
        // The marks - _ . ! ~ * ' ( ) stay as they are, while ? = & # are encoded so they cannot
        // end or split the query value. The accented letter is two bytes in UTF-8, hence %C3%A9.
        QTest::newRow("kept marks, query, unicode")
            << QByteArray("{\"asset_url\":\"x-_.!~*\'()?a=1&b=#\u00e9\"}")
            << "https://svc.test/image-proxy?url=x-_.!~*'()%3Fa%3D1%26b%3D%23%C3%A9";
        // A null or missing address still gives a proxy address, with nothing after "url=".
        QTest::newRow("null") << QByteArray(R"({"asset_url":null})") << "https://svc.test/image-proxy?url=";
        QTest::newRow("absent") << QByteArray("{}") << "https://svc.test/image-proxy?url=";
        QTest::newRow("number") << QByteArray(R"({"asset_url":12})") << "https://svc.test/image-proxy?url=12";
    }
    void proxyAddress()
    {
        QFETCH(QByteArray, asset);
        QFETCH(QString, address);
        const QString got = QuestionCardState::imageAddress(Json::parse(asset.constData()));
        QCOMPARE(got, address);
        // The address goes on the wire exactly as built.
        QCOMPARE(QString::fromUtf8(QUrl::fromEncoded(got.toUtf8()).toEncoded()), address);
    }

    void cardContent()
    {
        QuestionCardState state;
        state.setPaperId(12);
        // Answers for paper 12 only, so the images below also prove that the card passes its own
        // paper id to the source.
        QuestionCardState::setAssetSource([](qint64 paperId) {
            return paperId == 12 ? j(R"([{"scope":"question","question_number":9,"asset_url":"q.png"},
                                         {"scope":"option","question_number":9,"option_key":"b","asset_url":"b.png"}])")
                                 : Json::array();
        });
        // The question text has spaces to trim and the passage is nothing but white space, which
        // has to come out as an empty string.
        state.setQuestionJson(j(R"({"number":9,"question":"  Find $x$.  ","shared_stimulus":"  \n ",
                                   "options":{"A":"1","B":"2"}})"));
        QCOMPARE(state.numberText(), QString("9"));
        QCOMPARE(state.questionText(), QString("Find $x$."));
        QCOMPARE(state.passage(), QString()); // blank passage: no box
        QCOMPARE(state.questionImages(), QStringList{"https://svc.test/image-proxy?url=q.png"});
        // Position 1 is row B. Its asset is listed under a lower-case "b", and row A must stay
        // without images.
        QCOMPARE(state.options().at(1).toMap().value("images").toStringList(),
                 QStringList{"https://svc.test/image-proxy?url=b.png"});
        QVERIFY(state.options().at(0).toMap().value("images").toStringList().isEmpty());

        // Another paper has no assets; the store's later update is picked up.
        state.setPaperId(13);
        QVERIFY(state.questionImages().isEmpty());
        // This source ignores the paper id, so it serves paper 13 as well. The card is not told
        // about the change by any call on it; its next read has to ask the new source. An asset
        // without an address still counts as one image.
        QuestionCardState::setAssetSource([](qint64) { return j(R"([{"scope":"question","question_number":9}])"); });
        QCOMPARE(state.questionImages().size(), 1);
        // Assets handed in directly win over the store.
        state.setAssets(QVariantList{});
        // An empty list handed in is a real answer, "no images", and not a reason to fall back to
        // the source, which would still report one.
        QVERIFY(state.questionImages().isEmpty());

        // A null question text gives an empty string, unlike a null option value in an object,
        // which is drawn as "null".
        state.setQuestionJson(j(R"({"number":10,"shared_stimulus":"Read this.","question":null})"));
        QCOMPARE(state.passage(), QString("Read this."));
        QCOMPARE(state.questionText(), QString());
    }

    void reloadGivesNewIdentity()
    {
        QuestionCardState state;
        state.setQuestionJson(j(R"({"number":4})"));
        // The identity joins the question number and the reload count. Because it changes with
        // each reload, the view can use it to tell a rebuilt card from the old one.
        QCOMPARE(state.identity(), QString("card_4_0"));
        // Both spies start after the first record is set, so they count the two reloads and
        // nothing else.
        QSignalSpy identity(&state, &QuestionCardState::identityChanged);
        QSignalSpy notice(Notices::instance(), &Notices::posted);
        state.reload();
        state.reload();
        QCOMPARE(state.identity(), QString("card_4_2"));
        QCOMPARE(identity.count(), 2);
        QCOMPARE(notice.count(), 2);
        QCOMPARE(notice.at(0).at(0).toString(), QString("Reloading question components..."));
        QCOMPARE(notice.at(0).at(1).toInt(), 500);
        // The same record again keeps the count; another question starts at 0.
        state.setQuestionJson(j(R"({"number":4})"));
        QCOMPARE(state.refreshCount(), 2);
        // A number given as text makes the same kind of identity as a plain one, "card_5_0",
        // without quotes.
        state.setQuestionJson(j(R"({"number":"5"})"));
        QCOMPARE(state.identity(), QString("card_5_0"));
    }

    void questionFromJavaScriptValues()
    {
        // QML hands whole numbers over as doubles; they stay integers.
        const QVariantMap q{{"number", 7.0},
                            {"options", QVariantList{QVariantMap{{"key", "A"}, {"value", 2.5}}}}};
        QuestionCardState state;
        // 7.0 must become "card_7_0" and not "card_7.0_0", or the identity and the asset matching
        // would miss. A true fraction such as 2.5 keeps its decimals.
        state.setQuestion(q);
        QCOMPARE(state.identity(), QString("card_7_0"));
        QCOMPARE(state.options().at(0).toMap().value("text").toString(), QString("2.5"));
    }

    void reportError_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("opened") << "https://chat.example/invite/abc" << true << "";
        QTest::newRow("refused") << "https://chat.example/invite/abc" << false
                                 << "Could not launch WhatsApp Group: no application accepted https://chat.example/invite/abc";
        // The handler would accept a link here, but with an empty one it must not be called at
        // all, which the count of opened links checks.
        QTest::newRow("not configured") << "" << true << "Could not launch WhatsApp Group: no community link is configured";
    }
    void reportError()
    {
        QFETCH(QString, link);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        QList<QUrl> opened;
        // The handler refers to variables of this function, so it has to be cleared at the end,
        // before they go out of scope.
        UrlOpener::setHandler([&](const QUrl &url) {
            opened << url;
            return accepted;
        });
        if (!message.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
        QuestionCardState state;
        // The result is true only when the link was handed over; a row that expects a message
        // therefore expects false.
        QCOMPARE(state.reportError(link), message.isEmpty());
        QCOMPARE(opened.size(), link.isEmpty() ? 0 : 1);
        if (!link.isEmpty())
            QCOMPARE(opened.first(), QUrl(link));
        UrlOpener::setHandler({});
    }
};

// Starts a core application without a window system, which is enough because these tests create no
// items or windows.
QTEST_GUILESS_MAIN(TstQuestionCard)
#include "tst_question_card.moc"
