#include "startup.h"

#include "documents/file_names.h"
#include "documents/new_document.h"
#include "editing/recent_files.h"
#include "frame_settings.h"
#include "frmparent.h"
#include "platform/ini_reader.h"
#include "platform/settings_store.h"
#include "platform/toolbar.h"
#include "recovery/kept_backups.h"
#include "recovery/recovery.h"
#include "single_instance.h"
#include "termination.h"

#include <QApplication>

#include <cstdio>
#include <optional>

namespace Startup {

namespace {

constexpr int kLayoutBuffer = 4096;
constexpr int kFindTextBuffer = 55;

// Files handed over by a later start wait while the program is in the middle of
// something: a long command in busy mode (a new window would take Esc away from it), a
// dialog (a message of an earlier hand-off among them) or a popup menu. A drag runs a
// loop of its own as well, which Qt does not make known; a hand-off may open its files
// during one.
bool mayTakeFiles(frmParent &frame)
{
    return !frame.busy().IsBusy() && !QApplication::activeModalWidget()
           && !QApplication::activePopupWidget();
}

// Why a name opens no file, after "Can't open file <name>:".
QString reasonText(RefusedName::Reason reason)
{
    switch (reason) {
    case RefusedName::NotUtf8:
        return QStringLiteral(
                "its name is not UTF-8 text, and Quillix opens only files whose names are");
    case RefusedName::NoWorkingDirectory:
        return QStringLiteral("the name is relative, and the working directory cannot be read "
                              "(it may have been removed)");
    }
    return {};
}

void restoreLayout(Toolbar &toolbar, const SettingsStore &store)
{
    if (const auto layout = store.Read(toolbar.objectName(), kLayoutBuffer))
        toolbar.RestoreLayout(*layout);
}

} // namespace

Request Requested(const CommandLine::Invocation &invocation,
                  const QList<QByteArray> &arguments,
                  const QByteArray &workingDirectory)
{
    Request request;
    const bool hereReadable = workingDirectory.startsWith('/');
    const std::optional<QString> hereName
            = hereReadable ? FileNames::FromNative(workingDirectory) : std::nullopt;
    request.workingDirectory = hereName.value_or(QString());
    for (const CommandLine::Invocation::FileArgument &argument : invocation.files) {
        const QByteArray &bytes = arguments.at(argument.index);
        const std::optional<QString> name = FileNames::FromNative(bytes);
        const bool relative = !bytes.startsWith('/');
        if (name && (hereName || !relative))
            request.files.append({*name, argument.line});
        else if (!name)
            request.refused.append({FileNames::Displayable(bytes), RefusedName::NotUtf8});
        else if (!hereReadable)
            request.refused.append(
                    {FileNames::Displayable(bytes), RefusedName::NoWorkingDirectory});
        else
            request.refused.append(
                    {FileNames::Displayable(workingDirectory + '/' + bytes), RefusedName::NotUtf8});
    }
    return request;
}

bool Load(frmParent &frame,
          const QList<CommandLine::File> &files,
          const QString &workingDirectory,
          const QList<RefusedName> &refused)
{
    for (const RefusedName &name : refused)
        std::fprintf(stderr,
                     "Quillix: can't open file %s: %s.\n",
                     qPrintable(name.name),
                     qPrintable(reasonText(name.reason)));
    if ((!files.isEmpty() || !refused.isEmpty())
        && SingleInstance::HandOff(files, workingDirectory)) {
        frame.Forwarding = -1;
        return false;
    }
    // A termination request closes the frame like File > Exit. It may come while a message
    // of the start-up shows, before the main loop runs: then every event loop is left so
    // that the start ends there.
    auto *termination = new Termination(&frame);
    QObject::connect(termination, &Termination::Requested, &frame, [&frame] {
        if (frame.isVisible() && !frame.close())
            return; // a document stays open, and so does the program
        QCoreApplication::exit(0);
    });
    auto *instance = new SingleInstance(&frame);
    instance->SetReady([&frame] { return mayTakeFiles(frame); });
    QObject::connect(instance, &SingleInstance::FilesReceived, &frame, &frmParent::txtCmd_Change);
    QString problem;
    if (SingleInstance::ServerName(&problem).isEmpty())
        std::fprintf(stderr,
                     "Quillix: no private directory for the socket of the hand-off: %s. Files "
                     "that later starts name open in frames of their own.\n",
                     qPrintable(problem));
    else
        instance->Listen();

    const SettingsStore store(QString::fromLatin1(FrameSettings::kKeyPath));
    const QString iniPath = FrameSettings::Read(frame, store);
    frame.setWindowTitle(QStringLiteral("Quillix"));
    frame.show();
    restoreLayout(*frame.tlbHtml, store);
    restoreLayout(*frame.tlbMain, store);

    frmChild *first = Module1::MakeDocumentWindow(frame);
    Module1::ShowDocButtons(frame, -1);
    // Unsaved work that an ended copy kept comes back before the files open: a file named
    // here that is also one recovered is that window, not a second one of the same name.
    // Old text that a write in place could not finish goes back first, so that a journal
    // replayed onto that file meets the bytes it was made to.
    KeptBackups::Offer(frame);
    const QList<frmChild *> recovered = Recovery::Offer(frame);
    if (!files.isEmpty() && frame.isVisible())
        frame.OpenFiles(files, workingDirectory, recovered);
    else if (files.isEmpty())
        Module1::CopyRecentMenu(frame, *first);
    for (const RefusedName &name : refused) {
        if (!frame.isVisible())
            break;
        frame.prompts().MsgBox(
                QStringLiteral("Can't open file: %1\r%2.").arg(name.name, reasonText(name.reason)),
                Prompts::Exclamation);
    }

    QString appDir = QApplication::applicationDirPath();
    if (!appDir.endsWith(QLatin1Char('/')))
        appDir += QLatin1Char('/');
    frame.module().AppDir = appDir;
    frame.module().FindText = ReadProfileString(
            iniPath, QStringLiteral("SearchText"), QStringLiteral("0"), QString(), kFindTextBuffer);
    // The frame closed while a message of the start-up showed.
    return frame.isVisible();
}

void Unload(frmParent &frame)
{
    // A process without its frame never keeps later starts' files.
    if (auto *instance = frame.findChild<SingleInstance *>())
        instance->StopListening();
    if (frame.Forwarding == -1)
        return;
    SettingsStore store(QString::fromLatin1(FrameSettings::kKeyPath));
    FrameSettings::Write(frame, store);
}

} // namespace Startup
