#include "command_line.h"

#include <algorithm>

namespace CommandLine {

Invocation Parse(const QStringList &arguments)
{
    QStringList files;
    QList<qsizetype> indexes;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && argument == QLatin1String("--help")) {
            return {Invocation::Help, {}, {}, {}};
        } else if (!optionsEnded && argument == QLatin1String("--version")) {
            return {Invocation::Version, {}, {}, {}};
        } else if (!optionsEnded && argument.startsWith(QLatin1String("--"))) {
            return {Invocation::Error, {}, {}, QStringLiteral("Unknown option: ") + argument};
        } else {
            files << argument;
            indexes << i;
        }
    }
    return {Invocation::Run, Join(files), indexes, {}};
}

QString Join(const QStringList &arguments)
{
    QStringList parts;
    for (const QString &argument : arguments)
        parts << (argument.contains(QLatin1Char(' '))
                          ? QLatin1Char('"') + argument + QLatin1Char('"')
                          : argument);
    return parts.join(QLatin1Char(' '));
}

QStringList Split(const QString &commandLine)
{
    // Scans with an index instead of cutting the rest off after each name, so a long
    // command line (a run of spaces, many names) costs time in proportion to its length.
    QStringList names;
    const qsizetype end = commandLine.size();
    qsizetype at = 0;
    while (at < end) {
        qsizetype first = at;
        qsizetype last = end; // one past the name
        qsizetype next = end;
        if (commandLine.at(at) == QLatin1Char('"')) {
            first = at + 1;
            const qsizetype close = commandLine.indexOf(QLatin1Char('"'), first);
            if (close >= 0) { // else the name runs to the end
                // The name, both quotes and the one character after them go.
                last = close;
                next = std::min(close + 2, end);
            }
        } else {
            const qsizetype space = commandLine.indexOf(QLatin1Char(' '), at);
            if (space >= 0) {
                last = space;
                next = space + 1;
            }
        }
        if (last > first)
            names << commandLine.sliced(first, last - first);
        at = next;
    }
    return names;
}

QString usage()
{
    return QStringLiteral(
            "Usage: quillix [options] [files...]\n"
            "Opens the files in Quillix, a text and HTML editor. When Quillix already runs\n"
            "for this user, the files open in its frame.\n"
            "\n"
            "Options:\n"
            "  --help      show this text and exit\n"
            "  --version   show the version and exit\n"
            "  --          every later argument is a file name\n");
}

QString version()
{
    return QStringLiteral("Quillix version 2.10\n");
}

} // namespace CommandLine
