#pragma once

#include <QString>
#include <QStringList>

namespace zorvane {

// What the app was asked to do by its command line, read before the window
// toolkit starts, so --help and --version answer without a display.
struct CommandLine
{
    enum class Action {
        Run,     // start the app
        Help,    // print the usage to stdout, exit 0
        Version, // print the version to stdout, exit 0
        Refuse,  // print the message and the usage to stderr, exit 2
    };

    Action action = Action::Run;
    QString message; // why a command line was refused

    // arguments[0] is the program. The toolkit's own single-dash options
    // (-platform offscreen, -style …) are left to it.
    static CommandLine read(const QStringList &arguments);
    static QString usage();
    static QString versionText();
    // For every action but Run: the exit status and the text to print.
    int exitStatus() const;
    QString output() const;
};

} // namespace zorvane
