#include "command_line.h"

#include "program_info.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <climits>
#include <iterator>

namespace CommandLine {

namespace {

// The options that Qt's application object takes out of the arguments itself (the window
// system's, the style's, the session's): no error here, and the value after one is no
// file name. Qt takes each with one dash or two.
struct QtOption
{
    const char *name;
    bool valued;
};
constexpr QtOption kQtOptions[] = {
        {"platform", true},
        {"platformpluginpath", true},
        {"platformtheme", true},
        {"plugin", true},
        {"qwindowgeometry", true},
        {"geometry", true},
        {"qwindowtitle", true},
        {"title", true},
        {"qwindowicon", true},
        {"icon", true},
        {"session", true},
        {"style", true},
        {"stylesheet", true},
        {"display", true},
        {"name", true},
        {"visual", true},
        {"qmljsdebugger", true},
        {"reverse", false},
        {"testability", false},
        {"widgetcount", false},
        {"nograb", false},
        {"dograb", false},
};

const QString kLineOption = QStringLiteral("line");

// The name of the option an argument gives ("-name", "--name" or either with "=value").
QString optionName(const QString &argument)
{
    return argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1)
            .section(QLatin1Char('='), 0, 0);
}

bool takesValue(const QString &option)
{
    return option == kLineOption
           || std::any_of(std::begin(kQtOptions), std::end(kQtOptions), [&](const QtOption &qt) {
                  return qt.valued && option == QLatin1String(qt.name);
              });
}

// The line that digits give: at least 1 (line 0 is taken for the first), at most the
// largest int (any number beyond the end means the last line). 0 when the text is not
// all ASCII digits.
int lineNumber(QStringView digits)
{
    if (digits.isEmpty())
        return 0;
    long long value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = std::min<long long>(value * 10 + (c.unicode() - '0'), INT_MAX);
    }
    return int(std::max<long long>(value, 1));
}

// "+N": the line of the file that follows.
bool isPlusLine(const QString &argument)
{
    return argument.size() > 1 && argument.startsWith(QLatin1Char('+'))
           && lineNumber(QStringView(argument).sliced(1)) > 0;
}

Invocation error(const QString &message)
{
    Invocation invocation;
    invocation.action = Invocation::Error;
    invocation.message = message;
    return invocation;
}

} // namespace

Invocation Parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    // "-platform" is one option, as Qt reads it, not the letters p, l, a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this text and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(QCommandLineOption(kLineOption,
                                        QStringLiteral("Put the caret of the next file on line N."),
                                        QStringLiteral("N")));
    for (const QtOption &qt : kQtOptions) {
        QCommandLineOption option(QLatin1String(qt.name));
        if (qt.valued)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // The parser skips the first argument as the program's name.
    if (!parser.parse(QStringList{QStringLiteral("quillix")} + arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty())
            return error(parser.errorText());
        // Named as written, with their dashes.
        QStringList written;
        for (const QString &name : unknown) {
            const auto typed
                    = std::find_if(arguments.cbegin(), arguments.cend(), [&](const QString &a) {
                          return a.startsWith(QLatin1Char('-')) && optionName(a) == name;
                      });
            written << QLatin1Char('\'')
                               + (typed != arguments.cend() ? typed->section(QLatin1Char('='), 0, 0)
                                                            : name)
                               + QLatin1Char('\'');
        }
        return error((written.size() == 1 ? QStringLiteral("Unknown option %1.")
                                          : QStringLiteral("Unknown options %1."))
                             .arg(written.join(QStringLiteral(", "))));
    }
    if (parser.isSet(help))
        return {Invocation::Help, {}, -1, {}};
    if (parser.isSet(version))
        return {Invocation::Version, {}, -1, {}};

    // The parser has checked the options; this walk finds which file each line is for,
    // which it does not tell.
    Invocation invocation;
    int line = 0;
    QString lineGiven; // as written, for a message
    const auto addFile = [&](qsizetype index) {
        if (arguments.at(index).isEmpty())
            return;
        invocation.files.append({index, line});
        line = 0;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            invocation.optionsEnd = i;
            for (qsizetype file = i + 1; file < arguments.size(); ++file)
                addFile(file);
            break;
        }
        if (argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            const QString option = optionName(argument);
            if (!takesValue(option))
                continue;
            const qsizetype assign = argument.indexOf(QLatin1Char('='));
            const QString value = assign >= 0 ? argument.mid(assign + 1) : arguments.value(++i);
            if (option == kLineOption) {
                line = lineNumber(value);
                if (line == 0)
                    return error(QStringLiteral("The line after --line must be a number, not '%1'.")
                                         .arg(value));
                lineGiven = QStringLiteral("--line ") + value;
            }
        } else if (isPlusLine(argument)) {
            line = lineNumber(QStringView(argument).sliced(1));
            lineGiven = argument;
        } else {
            addFile(i);
        }
    }
    if (line != 0)
        return error(QStringLiteral("No file name follows '%1'; a line number goes before the "
                                    "file it is for.")
                             .arg(lineGiven));
    return invocation;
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

QList<File> FilesOf(const QString &commandLine)
{
    QList<File> files;
    for (const QString &name : Split(commandLine))
        files.append({name, 0});
    return files;
}

QString usage()
{
    return QStringLiteral(
            "Usage: quillix [options] [[+N] file ...]\n"
            "Opens the files in Quillix, a text and HTML editor. When Quillix already runs\n"
            "for this user, the files open in its frame.\n"
            "\n"
            "Options:\n"
            "  -h, --help      show this text and exit\n"
            "  -v, --version   show the version and exit\n"
            "  +N, --line N    put the caret of the file named next on line N (the last\n"
            "                  line when the file has fewer)\n"
            "  --              every later argument is a file name\n"
            "\n"
            "Qt's own options, such as -platform NAME or -style NAME, are taken as well.\n");
}

QString version()
{
    return QStringLiteral("Quillix version " QUILLIX_VERSION "\n");
}

} // namespace CommandLine
