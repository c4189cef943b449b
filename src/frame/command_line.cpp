#include "command_line.h"

namespace CommandLine {

Invocation Parse(const QStringList &arguments)
{
    QStringList files;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && argument == QLatin1String("--help")) {
            return {Invocation::Help, {}, {}};
        } else if (!optionsEnded && argument == QLatin1String("--version")) {
            return {Invocation::Version, {}, {}};
        } else if (!optionsEnded && argument.startsWith(QLatin1String("--"))) {
            return {Invocation::Error, {}, QStringLiteral("Unknown option: ") + argument};
        } else {
            files << argument;
        }
    }
    return {Invocation::Run, Join(files), {}};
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
    QStringList names;
    QString rest = commandLine;
    while (!rest.isEmpty()) {
        QString name;
        if (rest.startsWith(QLatin1Char('"'))) {
            const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
            if (close < 0) { // never closed: the name runs to the end
                name = rest.mid(1);
                rest.clear();
            } else {
                // The name, both quotes and the one character after them go.
                name = rest.mid(1, close - 1);
                rest = rest.mid(close + 2);
            }
        } else {
            const qsizetype space = rest.indexOf(QLatin1Char(' '));
            name = space < 0 ? rest : rest.left(space);
            rest = space < 0 ? QString() : rest.mid(space + 1);
        }
        if (!name.isEmpty())
            names << name;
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
