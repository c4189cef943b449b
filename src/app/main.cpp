#include "frame/command_line.h"
#include "frame/frmparent.h"
#include "frame/startup.h"
#include "platform/font_names.h"
#include "platform/pictures.h"

#include <QApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// The process's working directory as the system has it; empty when it cannot be read.
QByteArray workingDirectoryBytes()
{
    QByteArray buffer(4096, '\0');
    while (!::getcwd(buffer.data(), size_t(buffer.size()))) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.left(qsizetype(std::strlen(buffer.constData())));
}

} // namespace

int main(int argc, char *argv[])
{
    // Everything is read from the arguments before Qt sees them: --help, --version and a
    // wrong option answer without any window system.
    QList<QByteArray> argumentBytes;
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        argumentBytes << QByteArray(argv[i]);
        arguments << QFile::decodeName(argv[i]);
    }
    const CommandLine::Invocation invocation = CommandLine::Parse(arguments);
    switch (invocation.action) {
    case CommandLine::Invocation::Help:
        std::fputs(qPrintable(CommandLine::usage()), stdout);
        return 0;
    case CommandLine::Invocation::Version:
        std::fputs(qPrintable(CommandLine::version()), stdout);
        return 0;
    case CommandLine::Invocation::Error:
        std::fprintf(stderr,
                     "Quillix: %s\nTry 'quillix --help' for the options.\n",
                     qPrintable(invocation.message));
        return 2;
    case CommandLine::Invocation::Run:
        break;
    }

    // Qt takes its own options (-platform, -style, ...) from the arguments before "--"
    // only: after it, every argument is a file name, whatever it looks like.
    int qtArgc = invocation.optionsEnd < 0 ? argc : int(invocation.optionsEnd) + 1;
    std::vector<char *> qtArgv(argv, argv + qtArgc);
    qtArgv.push_back(nullptr);
    QApplication app(qtArgc, qtArgv.data());
    FontNames::InstallSubstitutes();
    QApplication::setApplicationName(QStringLiteral("Quillix"));
    QApplication::setOrganizationName(QStringLiteral("ZR"));
    QApplication::setWindowIcon(Pictures::programIcon());

    // The file names are taken from the bytes the system gave, not from decoded text: a
    // name whose bytes no text stands for is reported rather than turned into the name of
    // another file.
    const Startup::Request request
            = Startup::Requested(invocation, argumentBytes, workingDirectoryBytes());
    frmParent frame;
    if (!Startup::Load(frame, request.files, request.workingDirectory, request.refused)) {
        // Handed over to the running copy, or closed during start-up.
        return frame.Forwarding == -1 && !request.refused.isEmpty() ? 1 : 0;
    }
    return app.exec();
}
