#include "help_commands.h"

#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "frmabout.h"
#include "platform/text_editor.h"

#include <QDir>
#include <QFileInfo>

namespace {

// What the help viewer says when it cannot show the file.
QString helpFailure(const QString &path)
{
    const QFileInfo info(path);
    const QString why = !info.exists()   ? QStringLiteral("The file does not exist.")
                        : !info.isFile() ? QStringLiteral("It is not a file.")
                                         : QStringLiteral("The file cannot be read.");
    return QStringLiteral("Cannot open the help file %1.\n%2")
            .arg(QDir::toNativeSeparators(path), why);
}

} // namespace

namespace Module1 {

void ShowHelpContents(frmParent &frame)
{
    CommonDialog &dialog = frame.cdlDlg1;
    dialog.Flags = 0;
    dialog.HelpCommand = 3; // the contents
    dialog.HelpFile = HelpCommands::HelpFilePath(frame.module().AppDir);
    if (dialog.ShowHelp() == CommonDialog::cdlHelpFailed)
        frame.prompts().MsgBox(helpFailure(dialog.HelpFile), Prompts::Exclamation);
    // The help stays in view beside the frame (it is the frame's own window, kept above
    // it), while the keyboard goes back to the document being written.
    if (frmChild *active = frame.ActiveDocument()) {
        frame.activateWindow();
        active->Text1->SetFocus();
    }
}

} // namespace Module1

namespace HelpCommands {

const char *const kInstalledDataDir = QUILLIX_INSTALLED_DATA_DIR;

QString HelpFilePath(const QString &appDir)
{
    const QString beside = appDir + QLatin1String(kHelpFile);
    if (QFileInfo(beside).isFile())
        return beside;
    const QString installed = QDir::cleanPath(appDir + QLatin1String(kInstalledDataDir)
                                              + QLatin1Char('/') + QLatin1String(kHelpFile));
    if (QFileInfo(installed).isFile())
        return installed;
    return beside;
}

void ShowAbout(frmParent &frame)
{
    auto *about = new frmAbout(&frame); // deletes itself when closed
    about->exec();
}

} // namespace HelpCommands
