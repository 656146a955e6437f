/*
 * Sorts the arguments in one pass into run, print or refuse, and supplies the text and exit status
 * for the outcome. read() checks only that options are known and have their values; it keeps no
 * value, because AppConfig::resolve() picks those out of an argument list itself. The toolkit's
 * options are stepped over, and anything unrecognised is refused.
 */
#include "command_line.h"

#include <QSet>

namespace zorvane {

namespace {

// The toolkit's options that take a value in the next argument; it also
// accepts them with two dashes. The rest of its options stand alone.
const QSet<QString> kToolkitOptionsWithValue = {
    QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),   QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"), QStringLiteral("session"),        QStringLiteral("display"),
    QStringLiteral("geometry"), QStringLiteral("style"),              QStringLiteral("stylesheet"),
    QStringLiteral("name"),     QStringLiteral("title"),              QStringLiteral("visual"),
};
// These match only without "=", so -sync passes and -sync=1 is refused as unknown.
const QSet<QString> kToolkitFlags = {
    QStringLiteral("reverse"), QStringLiteral("nograb"), QStringLiteral("dograb"),
    QStringLiteral("sync"),    QStringLiteral("widgetcount"),
};
// AppConfig::resolve() looks for the same names with their dashes. An option added there must be
// listed here too, or read() refuses it.
const QSet<QString> kOwnOptionsWithValue = {QStringLiteral("service-origin"), QStringLiteral("community-url")};

CommandLine refuse(const QString &why)
{
    CommandLine c;
    c.action = CommandLine::Action::Refuse;
    c.message = why;
    return c;
}

} // namespace

CommandLine CommandLine::read(const QStringList &arguments)
{
    CommandLine result;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            // Help ends the scan at once, so order matters: "--help --bogus" prints the usage, but
            // "--bogus --help" has already been refused.
            result.action = Action::Help;
            return result;
        }
        if (arg == QLatin1String("-v") || arg == QLatin1String("--version")) {
            // The scan goes on, so a bad argument after --version still turns the result into a
            // refusal.
            result.action = Action::Version;
            continue; // a later --help still wins
        }
        // Positional arguments, an empty argument and a lone "-" all end here.
        if (!arg.startsWith(QLatin1Char('-')) || arg.size() < 2)
            return refuse(QStringLiteral("unexpected argument \"%1\"").arg(arg));
        // From "--service-origin=x" this leaves the name "service-origin" and notes that the value
        // came with it.
        const bool doubleDash = arg.startsWith(QLatin1String("--"));
        QString name = arg.mid(doubleDash ? 2 : 1);
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        const bool inlineValue = eq >= 0;
        if (inlineValue)
            name.truncate(eq);
        // The app's own options need two dashes; "-service-origin" falls through to the unknown
        // option refusal.
        if (doubleDash && kOwnOptionsWithValue.contains(name)) {
            // ++i steps over the value, so a value such as "-h" is not read as an option. With an
            // inline value the && stops first and i stays put. If the option is the last argument,
            // i reaches the size and the line is refused.
            if (!inlineValue && ++i >= arguments.size())
                return refuse(QStringLiteral("%1 needs a value").arg(arg));
            continue;
        }
        // Accepted only with its value after "="; the bare form is refused.
        if (name == QLatin1String("qmljsdebugger") && inlineValue)
            continue;
        if (kToolkitFlags.contains(name) && !inlineValue)
            continue;
        if (kToolkitOptionsWithValue.contains(name)) {
            if (!inlineValue && ++i >= arguments.size())
                return refuse(QStringLiteral("%1 needs a value").arg(arg));
            continue;
        }
        return refuse(QStringLiteral("unknown option \"%1\"").arg(arg));
    }
    return result;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Usage: zorvane-cbt [options]\n"
        "Practise computer-based exams: past papers, timed sittings, scores and study plans.\n"
        "\n"
        "Options:\n"
        "  --service-origin <url>  the exam service to use (https, or http on this computer);\n"
        "                          without one, the demo service built into the app is used\n"
        "  --community-url <url>   the students' community group Settings opens\n"
        "  -h, --help              print this text and exit\n"
        "  -v, --version           print the version and exit\n"
        "\n"
        "The same settings can come from ZORVANE_SERVICE_ORIGIN and ZORVANE_COMMUNITY_URL, or\n"
        "from service_origin and community_url in zorvane-cbt.ini in the app's settings folder.\n"
        "ZORVANE_DATA_DIR keeps the app's data in another folder.\n");
}

QString CommandLine::versionText()
{
    // The literals are joined at compile time, so ZORVANE_VERSION has to be defined as a quoted
    // string.
    return QStringLiteral("Zorvane CBT " ZORVANE_VERSION "\n");
}

int CommandLine::exitStatus() const
{
    // Run gives 0 as well, so the status alone does not say whether to exit: test action first.
    return action == Action::Refuse ? 2 : 0;
}

QString CommandLine::output() const
{
    switch (action) {
    case Action::Help:
        return usage();
    case Action::Version:
        return versionText();
    case Action::Refuse:
        return QStringLiteral("zorvane-cbt: ") + message + QStringLiteral("\n\n") + usage();
    case Action::Run:
        break;
    }
    return {};
}

} // namespace zorvane
