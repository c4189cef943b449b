#include "startup.h"

#include "documents/new_document.h"
#include "editing/recent_files.h"
#include "frame_settings.h"
#include "frmparent.h"
#include "platform/ini_reader.h"
#include "platform/settings_store.h"
#include "platform/toolbar.h"
#include "single_instance.h"
#include "termination.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <functional>

namespace Startup {

namespace {

constexpr int kLayoutBuffer = 4096;
constexpr int kFindTextBuffer = 55;

constexpr int kDialogPollMs = 250;

void whenNoDialogIsOpen(frmParent &frame, const std::function<void()> &action)
{
    if (!QApplication::activeModalWidget()) {
        action();
        return;
    }
    QTimer::singleShot(
            kDialogPollMs, &frame, [&frame, action] { whenNoDialogIsOpen(frame, action); });
}

void restoreLayout(Toolbar &toolbar, const SettingsStore &store)
{
    if (const auto layout = store.Read(toolbar.objectName(), kLayoutBuffer))
        toolbar.RestoreLayout(*layout);
}

} // namespace

bool Load(frmParent &frame, const QString &commandLine)
{
    if (!commandLine.isEmpty() && SingleInstance::HandOff(commandLine, QDir::currentPath())) {
        frame.Forwarding = -1;
        return false;
    }
    auto *instance = new SingleInstance(&frame);
    QObject::connect(
            instance, &SingleInstance::CommandLineReceived, &frame, &frmParent::txtCmd_Change);
    instance->Listen();
    auto *termination = new Termination(&frame);
    QObject::connect(termination, &Termination::Requested, &frame, &QWidget::close);

    const SettingsStore store(QString::fromLatin1(FrameSettings::kKeyPath));
    const QString iniPath = FrameSettings::Read(frame, store);
    frame.setWindowTitle(QStringLiteral("Quillix"));
    frame.show();
    restoreLayout(*frame.tlbHtml, store);
    restoreLayout(*frame.tlbMain, store);

    frmChild *first = Module1::MakeDocumentWindow(frame);
    Module1::ShowDocButtons(frame, -1);
    if (!commandLine.isEmpty())
        frame.OpenFiles(commandLine);
    else
        Module1::CopyRecentMenu(frame, *first);

    QString appDir = QApplication::applicationDirPath();
    if (!appDir.endsWith(QLatin1Char('/')))
        appDir += QLatin1Char('/');
    frame.module().AppDir = appDir;
    frame.module().FindText = ReadProfileString(
            iniPath, QStringLiteral("SearchText"), QStringLiteral("0"), QString(), kFindTextBuffer);
    return true;
}

void Unload(frmParent &frame)
{
    if (frame.Forwarding == -1)
        return;
    SettingsStore store(QString::fromLatin1(FrameSettings::kKeyPath));
    FrameSettings::Write(frame, store);
}

} // namespace Startup
