/*
 * Opens, inserts and saves the text of document windows. OpenDocument first checks that the file
 * can be read, then loads it into the active window when that window holds an untouched document
 * without a file, or else into a new one. It then updates the entry, caption, recovery state,
 * recent files and HTML toolbar. DocumentFiles::Save writes to the caption's path when the
 * document has a file, and otherwise asks for a name through SaveDocumentAs; both end in
 * WriteDocument, which writes through SafeSave. The open, insert and save dialogs all share the
 * frame's cdlDlg1.
 */
#include "document_files.h"

#include "editing/recent_files.h"
#include "file_names.h"
#include "frame/frmparent.h"
#include "frmchild.h"
#include "new_document.h"
#include "platform/text_editor.h"
#include "platform/text_file_loader.h"
#include "platform/toolbar.h"
#include "platform/wait_cursor.h"
#include "recovery/recovery.h"
#include "safe_save.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

// Only this many leading characters are checked for HTML when a file is opened.
constexpr qsizetype kHtmlProbe = 1000;

void focusActiveDocument(frmParent &frame)
{
    if (frmChild *active = frame.ActiveDocument())
        active->Text1->SetFocus();
}

// The message for a file that cannot be opened: its path, and the reason on a line of
// its own.
void cannotOpen(frmParent &frame, const QString &path, const QString &reason)
{
    QString text = QStringLiteral("Can't open file: ") + path;
    if (!reason.isEmpty())
        text += QStringLiteral("\r\r") + reason;
    frame.prompts().MsgBox(text, Prompts::Exclamation);
    focusActiveDocument(frame);
}

// The one message for a file opened with a line so long that typing in it is slow.
void tellLongLine(frmParent &frame, const QString &path, qint64 line)
{
    frame.prompts().MsgBox(
            QStringLiteral("Line %1 of %2 is longer than %3 MiB.\r\rEvery key typed in that line "
                           "lays the whole line out again, which can take a second or more; "
                           "the other lines are not slowed.")
                    .arg(line)
                    .arg(path)
                    .arg(TextFileLoader::kLongLine >> 20),
            Prompts::Information);
    focusActiveDocument(frame);
}

// Opens a regular file for reading; pipes, devices and directories are refused, since
// reading them could block or never end. On failure *reason says why.
bool openForReading(QFile &file, QString *reason)
{
    const QFileInfo info(file.fileName());
    if (info.isDir()) {
        *reason = QString::fromLocal8Bit(std::strerror(EISDIR));
        return false;
    }
    // A path that exists but is neither a directory nor a regular file, such as a pipe or a
    // device, is refused before any attempt to open it.
    if (info.exists() && !info.isFile()) {
        *reason = QStringLiteral("Not a regular file");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        // The system's word (no such file, no permission); for a link that leads nowhere,
        // where it leads.
        *reason = FileNames::BrokenLinkReason(file.fileName());
        // BrokenLinkReason gives empty text when the path is not a broken link, and then Qt's
        // error text is used.
        if (reason->isEmpty())
            *reason = file.errorString();
        return false;
    }
    return true;
}

// Writes the text and the final CR LF; a failed write leaves the old file whole (see
// SafeSave). Returns the message to show, or the empty string when the file was written.
QString writeText(const TextEditor &editor, const QString &path)
{
    return SafeSave::Write(path, [&editor](QIODevice &device) {
        const qsizetype length = editor.Length();
        // A document ending in CR LF is written as it is. Any other, including an empty or
        // one-character document, gets CR LF added, so "ab" is written as "ab" followed by CR LF.
        const bool endsWithLineEnd = length >= 2 && editor.CharAt(length - 2) == '\r'
                                     && editor.CharAt(length - 1) == '\n';
        return editor.WriteTo(device) && (endsWithLineEnd || device.write("\r\n", 2) == 2);
    });
}

} // namespace

namespace Module1 {

void OpenDocument(frmParent &frame, const QString &path)
{
    if (path.isEmpty())
        return;
    {
        QFile trial(path);
        QString reason;
        if (!openForReading(trial, &reason)) {
            cannotOpen(frame, path, reason);
            return;
        }
    }
    WaitCursor hourglass;
    DocTable &Docs = frame.module().Docs;
    frmChild *window = frame.ActiveDocument();
    const DocInfo *entry = Docs.Find(window);
    // The active window is reused only when its entry has no file and no changes. With no active
    // window, or one the table does not know, a new window is made.
    const bool madeWindow = !entry || entry->HasFile != 0 || entry->Changed != 0;
    if (madeWindow)
        window = NewDocument(frame);

    QString error;
    qint64 longLine = 0;
    if (!window->Text1->LoadFile(path, TextEditor::LoadPlainText, &error, &longLine)) {
        // Not a byte of the file is shown; a window made for it goes again.
        if (madeWindow) {
            window->ApproveClose();
            window->close();
        }
        cannotOpen(frame, path, error);
        return;
    }
    // Looked up again because the window may be the one just made.
    DocInfo *opened = Docs.Find(window);
    opened->SetChanged(false);
    window->SetCaption(path);
    window->Text1->EmptyUndoBuffer();
    opened->HasFile = 1;
    Recovery::Loaded(*window);
    AddRecentFile(frame, path);
    ShowDocButtons(frame, -1);
    // The HTML toolbar follows the file opened last: it is shown when the first kHtmlProbe
    // characters look like HTML, and hidden otherwise.
    frame.tlbHtml->setVisible(
            DocumentFiles::LooksLikeHtml(window->Text1->TextRange(0, kHtmlProbe)));
    window->ShowLineDisplay();
    // The long-line message comes after the document is shown, and only when the loader reported
    // such a line.
    if (longLine > 0)
        tellLongLine(frame, path, longLine);
}

// index must name an entry with a window (1 to Count). On failure the caption, changed state and
// file flag stay as they were.
bool WriteDocument(frmParent &frame, std::int16_t index, const QString &path)
{
    DocTable &Docs = frame.module().Docs;
    frmChild *window = Docs[index].Frm;
    QString error;
    {
        // The wait cursor ends with this block, before any message is shown.
        WaitCursor hourglass;
        error = writeText(*window->Text1, path);
    }
    if (!error.isEmpty()) {
        frame.prompts().MsgBox(error, Prompts::Exclamation);
        window->Text1->SetFocus();
        return false;
    }
    window->SetCaption(path);
    Docs[index].SetChanged(false);
    Docs[index].HasFile = 1;
    Recovery::Saved(*window);
    return true;
}

bool SaveDocumentAs(frmParent &frame, std::int16_t index)
{
    const QString name = frame.module().Docs[index].Frm->Caption();
    CommonDialog &dialog = frame.cdlDlg1;
    dialog.FileName = name;
    dialog.FilterIndex = FileNames::FilterIndexFor(FileExtension(name), true);
    dialog.Flags = CommonDialog::cdlOFNExplorer;
    // A nonzero result from the dialog ends the save with nothing written.
    if (dialog.ShowSave() != 0)
        return false;
    const QString path = dialog.FileName;
    // An existing file is overwritten only after OK; Cancel returns focus to the text and gives
    // false.
    if (QFileInfo::exists(path)
        && frame.prompts().MsgBox(path + QStringLiteral("\r\rOverwrite?"),
                                  Prompts::OKCancel | Prompts::Question)
                   == Prompts::Cancel) {
        focusActiveDocument(frame);
        return false;
    }
    const bool written = WriteDocument(frame, index, path);
    AddRecentFile(frame, path);
    return written;
}

bool AskOpenFileName(frmParent &frame, QString *result)
{
    const frmChild *active = frame.ActiveDocument();
    const QString caption = active ? active->Caption() : QString();
    // Keeps everything up to and including the last '/', so /home/a/x.htm gives /home/a/; a
    // caption without '/' gives an empty directory.
    const QString directory = caption.left(caption.lastIndexOf(QLatin1Char('/')) + 1);
    const QString extension = FileExtension(caption);
    CommonDialog &dialog = frame.cdlDlg1;
    // The dialog starts with a pattern for the active document's extension in its folder, or *.*
    // when it has none.
    dialog.FileName = directory + QStringLiteral("*.")
                      + (extension.isEmpty() ? QStringLiteral("*") : extension);
    dialog.FilterIndex = FileNames::FilterIndexFor(extension, false);
    dialog.Flags = CommonDialog::cdlOFNExplorer | CommonDialog::cdlOFNFileMustExist
                   | CommonDialog::cdlOFNAllowMultiselect | CommonDialog::cdlOFNHideReadOnly;
    // On a nonzero result the caller gets an empty string as well as false.
    if (dialog.ShowOpen() != 0) {
        result->clear();
        return false;
    }
    *result = dialog.FileName;
    return true;
}

void OpenFileList(frmParent &frame, const QString &result)
{
    // Each name is opened on its own; one that fails is reported and the rest still open.
    for (const QString &path : FileNames::SplitFileList(result))
        OpenDocument(frame, path);
}

} // namespace Module1

namespace DocumentFiles {

void OpenChosenFiles(frmParent &frame)
{
    QString result;
    if (Module1::AskOpenFileName(frame, &result))
        Module1::OpenFileList(frame, result);
}

bool Save(frmChild &window)
{
    frmParent &frame = window.Frame();
    // window must have an entry in the table; the index is read from its Tag.
    const auto index = std::int16_t(frame.module().Docs.IndexOf(&window));
    if (frame.module().Docs[index].HasFile == 1)
        return Module1::WriteDocument(frame, index, window.Caption());
    return Module1::SaveDocumentAs(frame, index);
}

void Insert(frmChild &window)
{
    frmParent &frame = window.Frame();
    QString result;
    if (!Module1::AskOpenFileName(frame, &result))
        return;
    for (const QString &path : FileNames::SplitFileList(result)) {
        QFile file(path);
        QString reason;
        if (!openForReading(file, &reason)) {
            cannotOpen(frame, path, reason);
            continue;
        }
        // The document with the file in it must stay within what a document holds.
        const qint64 kept = window.Text1->Length() - window.Text1->SelLength();
        if (file.size() > TextFileLoader::kMaxFileSize - kept) {
            cannotOpen(frame,
                       path,
                       QStringLiteral("The document would grow too large: a "
                                      "document holds less than %1 MiB")
                               .arg((TextFileLoader::kMaxFileSize + 1) >> 20));
            continue;
        }
        WaitCursor hourglass;
        window.Text1->SetSelText(file.readAll());
    }
    window.Text1->SetFocus();
}

bool LooksLikeHtml(const QByteArray &start)
{
    // True when some '>' follows the first '<': "a<b>" counts as HTML, "a>b<" does not.
    const qsizetype open = start.indexOf('<');
    return open >= 0 && start.indexOf('>', open + 1) > open;
}

} // namespace DocumentFiles
