#include "documents/file_names.h"
#include "frame/command_line.h"
#include "frame/frmparent.h"
#include "frame/startup.h"
#include "platform/pictures.h"

#include <QApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

QStringList argumentTexts(int argc, char *argv[])
{
    QStringList texts;
    for (int i = 1; i < argc; ++i)
        texts << QFile::decodeName(argv[i]);
    return texts;
}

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
    // --help and --version answer before any window system is needed.
    const CommandLine::Invocation early = CommandLine::Parse(argumentTexts(argc, argv));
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

    // Qt has taken its own options out of argv by now. The file names are taken from the
    // bytes the system gave, not from Qt's decoded arguments: a name whose bytes no text
    // stands for is reported rather than turned into the name of another file. So is a
    // relative name in a working directory whose name is such, or that cannot be read at
    // all (removed while the start was in it): there is nothing to take it from.
    const CommandLine::Invocation invocation = CommandLine::Parse(argumentTexts(argc, argv));
    const QByteArray here = workingDirectoryBytes();
    const bool hereReadable = here.startsWith('/');
    const std::optional<QString> hereName
            = hereReadable ? FileNames::FromNative(here) : std::nullopt;
    QStringList names;
    QList<Startup::RefusedName> refused;
    for (const qsizetype index : invocation.fileArguments) {
        const QByteArray bytes(argv[index + 1]);
        const std::optional<QString> name = FileNames::FromNative(bytes);
        const bool relative = !bytes.startsWith('/');
        if (name && (hereName || !relative))
            names << *name;
        else if (!name)
            refused.append({FileNames::Displayable(bytes), Startup::RefusedName::NotUtf8});
        else if (!hereReadable)
            refused.append(
                    {FileNames::Displayable(bytes), Startup::RefusedName::NoWorkingDirectory});
        else
            refused.append(
                    {FileNames::Displayable(here + '/' + bytes), Startup::RefusedName::NotUtf8});
    }

    frmParent frame;
    if (!Startup::Load(frame, CommandLine::Join(names), hereName.value_or(QString()), refused)) {
        // Handed over to the running copy, or closed during start-up.
        return frame.Forwarding == -1 && !refused.isEmpty() ? 1 : 0;
    }
    return app.exec();
}
