#include "tag_lists.h"

#include "documents/document_files.h"
#include "documents/file_names.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "frmattrib.h"
#include "help/help_commands.h"
#include "platform/text_editor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace {

QString withSlash(QString directory)
{
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return directory;
}

// Creates an empty file at path unless something is there already. False, with the
// reason, when it cannot be made. A link to a file that does not exist is left alone: the
// list would be made wherever the link points, perhaps on a drive that is not there now.
bool createEmptyFile(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (info.exists())
        return true;
    *error = FileNames::BrokenLinkReason(path);
    if (!error->isEmpty())
        return false;
    if (!QDir().mkpath(info.absolutePath())) {
        *error = QStringLiteral("The folder %1 cannot be made.").arg(info.absolutePath());
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = QStringLiteral("No file can be made in the folder %1: %2")
                         .arg(info.absolutePath(), file.errorString());
        return false;
    }
    return true;
}

QByteArray instruction(const QString &kind)
{
    const bool tags = kind == QLatin1String("tag");
    return QByteArrayLiteral("Enter the required ")
           + (tags ? QByteArrayLiteral("tags without '<' or '>'") : QByteArrayLiteral("attributes"))
           + QByteArrayLiteral(", each on a separate line and save this document.\r\n"
                               "See Help on Insert | ")
           + (tags ? QByteArrayLiteral("Tag.") : QByteArrayLiteral("Tag Attribute."));
}

} // namespace

namespace TagLists {

QString ListDirectory(frmParent &frame)
{
    const QString appDir = frame.module().AppDir;
    const QFileInfo info(appDir);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An installed copy (its help file under share/) keeps the lists per user, even where
    // its bin/ could be written (an install under ~/.local).
    const bool installed
            = HelpCommands::HelpFilePath(appDir) != appDir + QLatin1String(HelpCommands::kHelpFile);
    if ((!appDir.isEmpty() && info.isDir() && info.isWritable() && !installed) || data.isEmpty())
        return appDir;
    return withSlash(data);
}

QString ListPath(frmParent &frame, const QString &kind)
{
    return ListDirectory(frame) + QStringLiteral("Quillix.") + kind;
}

void ShowPicker(frmParent &frame, const QString &kind)
{
    frame.module().ListKind = kind;
    frmAttrib::ShowForm(frame);
}

void OpenListFile(frmParent &frame, const QString &kind, bool createWhenMissing)
{
    const QString path = ListPath(frame, kind);
    if (!createWhenMissing || QFileInfo::exists(path)) {
        Module1::OpenDocument(frame, path);
        return;
    }
    frame.module().ListKind = kind;
    Module1::NewListFile(frame);
}

} // namespace TagLists

namespace Module1 {

void NewListFile(frmParent &frame)
{
    const QString kind = frame.module().ListKind;
    const QString path = TagLists::ListPath(frame, kind);
    QString error;
    if (!createEmptyFile(path, &error)) {
        frame.prompts().MsgBox(QStringLiteral("Can't create file: ") + path + QStringLiteral("\r\r")
                                       + error,
                               Prompts::Exclamation);
        if (frmChild *active = frame.ActiveDocument())
            active->Text1->SetFocus();
        return;
    }

    // OpenDocument reports its own failure and leaves some other window active; only the
    // window it has just loaded the list into may get the instruction: a new one, or the
    // one that held no file before.
    DocTable &Docs = frame.module().Docs;
    QList<QPointer<frmChild>> withFile;
    for (int i = 1; i <= Docs.Count(); ++i) {
        if (Docs[i].HasFile != 0)
            withFile.append(Docs[i].Frm);
    }
    OpenDocument(frame, path);
    frmChild *window = frame.ActiveDocument();
    const DocInfo *entry = Docs.Find(window);
    if (!entry || entry->HasFile == 0 || entry->Changed != 0 || window->Caption() != path
        || withFile.contains(window)) {
        return;
    }

    TextEditor &Text1 = *window->Text1;
    Text1.SetText(instruction(kind));
    Text1.SetSelStart(0);
    Text1.SetSelLength(Text1.Length());
    Text1.SetFocus();
}

} // namespace Module1
