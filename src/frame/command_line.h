#pragma once

#include <QString>
#include <QStringList>

// The program's command line: the arguments after the program's name joined into one
// text, as start-up and the hand-off to a running copy use it.
namespace CommandLine {

struct Invocation
{
    enum Action { Run, Help, Version, Error } action = Run;
    QString commandLine;            // for Run
    QList<qsizetype> fileArguments; // for Run: the indexes of the arguments that name files
    QString message;                // for Error
};

// --help and --version end the start without a window; "--" makes every later argument
// a file name.
Invocation Parse(const QStringList &arguments);

// The arguments joined by single spaces, each one that holds a space in double quotes.
QString Join(const QStringList &arguments);

// The file names of a command line: names separated by single spaces, a name that
// begins with a double quote running to the next one. Empty names are dropped.
QStringList Split(const QString &commandLine);

QString usage();
QString version();

} // namespace CommandLine
