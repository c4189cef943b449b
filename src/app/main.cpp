#include "frame/command_line.h"
#include "frame/frmparent.h"
#include "frame/startup.h"
#include "platform/pictures.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // --help and --version answer before any window system is needed.
    QStringList raw;
    for (int i = 1; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const CommandLine::Invocation early = CommandLine::Parse(raw);
    switch (early.action) {
    case CommandLine::Invocation::Help:
        std::fputs(qPrintable(CommandLine::usage()), stdout);
        return 0;
    case CommandLine::Invocation::Version:
        std::fputs(qPrintable(CommandLine::version()), stdout);
        return 0;
    case CommandLine::Invocation::Error:
        std::fprintf(stderr, "%s\n%s", qPrintable(early.message), qPrintable(CommandLine::usage()));
        return 2;
    case CommandLine::Invocation::Run:
        break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillix"));
    QApplication::setOrganizationName(QStringLiteral("ZR"));
    QApplication::setWindowIcon(Pictures::programIcon());
    // Qt has taken its own options out of the arguments by now.
    const QString commandLine = CommandLine::Parse(QApplication::arguments().mid(1)).commandLine;
    frmParent frame;
    if (!Startup::Load(frame, commandLine))
        return 0; // handed over to the running copy
    return app.exec();
}
