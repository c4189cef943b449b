#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The program's command line: options, then the file names as the list the system gave,
// each name with the line its caret is to go to.
namespace CommandLine {

// A file to open, and the line (1-based) its caret goes to; 0 when none was asked for.
struct File
{
    QString name;
    int line = 0;

    friend bool operator==(const File &, const File &) = default;
};

struct Invocation
{
    enum Action { Run, Help, Version, Error } action = Run;

    // An argument that names a file: its index in the arguments, and its line (0: none).
    struct FileArgument
    {
        qsizetype index = 0;
        int line = 0;

        friend bool operator==(const FileArgument &, const FileArgument &) = default;
    };
    QList<FileArgument> files; // for Run, in the order given
    // For Run: the index of the "--" after which every argument is a file name; the
    // arguments from there on are not the window system's options. -1: there is none.
    qsizetype optionsEnd = -1;
    QString message; // for Error
};

// The arguments after the program's name. -h/--help and -v/--version end the start
// without a window; an unknown option, a line that is no number or a line with no file
// after it is an Error. "+N" or "--line N" gives the line of the file that follows it;
// "--" makes every later argument a file name. An empty argument names no file. The
// window system's own options (-platform NAME, -style NAME, ...) are passed over: Qt
// takes them.
Invocation Parse(const QStringList &arguments);

// The file names of a command line as one text: names separated by single spaces, a name
// that begins with a double quote running to the next one. Empty names are dropped.
QStringList Split(const QString &commandLine);

// The files that a command line of that form names, without lines.
QList<File> FilesOf(const QString &commandLine);

QString usage();
QString version();

} // namespace CommandLine
