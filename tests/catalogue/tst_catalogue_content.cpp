// The demo catalogue is what a student meets first; every paper in it must load
// in the service, read as a paper in the app, and typeset without one error.
// A failure names the file, the question and the field.

#include "core/math/paper_preparer.h"
#include "core/math/typesetter.h"
#include "core/models/paper.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace zorvane;
using zorvane::math::Typesetter;

namespace {

// One formula and where it comes from.
struct Formula
{
    QString where; // file, question, field
    QString tex;
    bool display = false;
};

// Anything but a string becomes an empty text, so callers can pass a null or a number without
// checking it first.
QString textOf(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Appends the formulas of one question to out, each labelled with file, question and field. The
// preparer is handed one field at a time in an otherwise empty object, because its result does not
// say which field a formula came from.
void addQuestionFormulas(const QString &file, const Json &question, std::vector<Formula> &out)
{
    const QString q = QStringLiteral("%1, question %2").arg(file, QString::fromStdString(json::textForm(json::at(question, "number"))));
    auto add = [&](const QString &field, const std::vector<std::pair<QString, bool>> &formulas) {
        for (const auto &[tex, display] : formulas)
            out.push_back({q + QStringLiteral(", ") + field, tex, display});
    };
    // The card's fields one by one, so a failure names the field.
    for (const char *field : {"shared_stimulus", "question"}) {
        Json only = Json::object();
        only[field] = json::at(question, field);
        add(QString::fromLatin1(field), math::formulasOfQuestion(only));
    }
    const Json &options = json::at(question, "options");
    // Options come in two shapes: a list of objects that carry their own "key", or one object
    // whose member names are the keys. Either way each option is wrapped alone in its original
    // shape, so the preparer treats it as it would in the full question. Any other type adds
    // nothing.
    if (options.is_array()) {
        for (const Json &o : options) {
            Json only = {{"options", Json::array({o})}};
            add(QStringLiteral("option ") + textOf(json::at(o, "key")), math::formulasOfQuestion(only));
        }
    } else if (options.is_object()) {
        for (auto it = options.begin(); it != options.end(); ++it) {
            Json only = {{"options", {{it.key(), it.value()}}}};
            add(QStringLiteral("option ") + QString::fromStdString(it.key()), math::formulasOfQuestion(only));
        }
    }
    add(QStringLiteral("explanation"), math::formulasOfExplanation(textOf(json::at(question, "explanation"))));
}

// Does the same for one model answer. The answer may be a single text or an object of named parts,
// and a part is labelled like "model_answer." followed by its name.
void addModelAnswerFormulas(const QString &file, const Json &entry, std::vector<Formula> &out)
{
    const QString where = QStringLiteral("%1, model answer %2").arg(file, textOf(json::at(entry, "question_key")));
    auto add = [&](const QString &field, const QString &text) {
        for (const auto &[tex, display] : math::formulasOfExplanation(text))
            out.push_back({where + QStringLiteral(", ") + field, tex, display});
    };
    const Json &answer = json::at(entry, "model_answer");
    if (answer.is_object()) {
        for (auto it = answer.begin(); it != answer.end(); ++it)
            add(QStringLiteral("model_answer.") + QString::fromStdString(it.key()), textOf(it.value()));
    } else {
        add(QStringLiteral("model_answer"), textOf(answer));
    }
    for (const char *list : {"step_by_step_solution", "common_mistakes"}) {
        const Json &items = json::at(entry, list);
        if (!items.is_array())
            continue;
        // The index counts from zero, so the first step is reported as "step_by_step_solution[0]".
        // Entries that are not strings give an empty text.
        for (size_t i = 0; i < items.size(); ++i)
            add(QStringLiteral("%1[%2]").arg(QLatin1String(list)).arg(i), textOf(items[i]));
    }
}

} // namespace

class TstCatalogueContent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The temporary directory starts out empty, so results kept on disk by an earlier run
        // cannot stand in for typesetting a formula now. It is a member because it has to outlive
        // every request.
        Typesetter::instance()->setDiskCacheDir(m_cache.path());
    }

    // The service's own loader checks references, keys, images and tracks.
    void serviceLoadsTheCatalogue()
    {
        QProcess service;
        service.start(QStringLiteral(ZORVANE_SERVICE_EXE), {QStringLiteral("--check"), QStringLiteral("--content"), contentDir()});
        // This is false both when a minute runs out and when the program never started, so the
        // exit code below is read only from a process that has ended.
        QVERIFY(service.waitForFinished(60000));
        QVERIFY2(service.exitStatus() == QProcess::NormalExit && service.exitCode() == 0,
                 service.readAllStandardError().constData());
        QVERIFY(service.readAllStandardOutput().startsWith("content ok: "));
    }

    void everyPaperReadsAndTypesets()
    {
        const QDir papers(contentDir() + QStringLiteral("/papers"));
        const QStringList files = papers.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        // Without a lower bound an empty or wrong folder would let the loop below run zero times
        // and pass.
        QVERIFY2(files.size() >= 40, "the catalogue lost its papers");

        std::vector<Formula> formulas;
        int questions = 0;
        for (const QString &name : files) {
            QFile f(papers.filePath(name));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
            Json file;
            try {
                file = Json::parse(f.readAll().toStdString());
            } catch (const std::exception &e) {
                // QFAIL returns from the test function, so the first broken file ends the run and
                // no half-read paper is used further down.
                QFAIL(qPrintable(name + QStringLiteral(": not JSON: ") + QString::fromUtf8(e.what())));
            }
            Paper paper;
            try {
                // The app's paper is the "document" member. The model answers stand beside it in
                // the file and are read separately further down.
                paper = Paper::fromJson(json::at(file, "document"));
            } catch (const std::exception &e) {
                QFAIL(qPrintable(name + QStringLiteral(": the app cannot read the paper: ") + QString::fromUtf8(e.what())));
            }
            QVERIFY2(!paper.questions.empty(), qPrintable(name + QStringLiteral(": no questions")));
            for (const Json &q : paper.questions) {
                // addQuestionFormulas prints the number into its labels, so it is checked before
                // the question is handed over.
                QVERIFY2(json::at(q, "number").is_number_integer(), qPrintable(name + QStringLiteral(": a question without a whole number")));
                addQuestionFormulas(name, q, formulas);
                ++questions;
            }
            const Json &answers = json::at(file, "model_answers");
            if (answers.is_array())
                for (const Json &entry : answers)
                    addModelAnswerFormulas(name, entry, formulas);
        }

        // All asked for at once so both engines work; read back in catalogue order.
        std::vector<QCoro::Task<math::TypesetResult>> running;
        // running[i] belongs to formulas[i]. The failure text relies on that pairing, so neither
        // list may be reordered or filtered on its own.
        running.reserve(formulas.size());
        for (const Formula &f : formulas)
            running.push_back(Typesetter::instance()->typeset(f.tex, f.display));
        for (size_t i = 0; i < formulas.size(); ++i) {
            // Waiting uses the task up, so each one is moved out exactly once. An early failure
            // stops here and names the first bad formula in catalogue order, whichever finished
            // first.
            const math::TypesetResult r = test::await(std::move(running[i]));
            QVERIFY2(r.ok, qPrintable(QStringLiteral("%1: %2 does not typeset: %3").arg(formulas[i].where, formulas[i].tex, r.error)));
        }
        qInfo("%lld papers, %d questions, %zu formulas", static_cast<long long>(files.size()), questions, formulas.size());
        // Guards the loop above in the same way as the file count: if the formulas were no longer
        // found, there would be nothing left to fail.
        QVERIFY2(formulas.size() > 100, "the catalogue's mathematics went missing");
    }

private:
    static QString contentDir() { return QStringLiteral(ZORVANE_CONTENT_DIR); }
    QTemporaryDir m_cache;
};

QTEST_MAIN(TstCatalogueContent)
#include "tst_catalogue_content.moc"
