#include "recovery.h"

#include "documents/doc_table.h"
#include "documents/frmchild.h"
#include "documents/new_document.h"
#include "frame/frmparent.h"
#include "journal_file.h"
#include "platform/prompts.h"
#include "platform/text_editor.h"
#include "recovery_journal.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Recovery {

namespace {

RecoveryJournal *journalOf(frmChild &window)
{
    return window.findChild<RecoveryJournal *>(QString(), Qt::FindDirectChildrenOnly);
}

// Whether the base file is still the bytes the journal was built on.
bool baseUnchanged(const JournalFile::Header &header)
{
    const QFileInfo info(header.basePath);
    if (!info.isFile() || info.size() != header.baseSize
        || info.lastModified().toMSecsSinceEpoch() != header.baseModifiedMs)
        return false;
    QFile file(header.basePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    return hash.addData(&file) && hash.result() == header.baseHash;
}

QString question(const JournalFile::Replayed &replayed, const QFileInfo &journal)
{
    const JournalFile::Header &header = replayed.header;
    const QString name
            = header.basePath.isEmpty() ? QStringLiteral("a new document") : header.basePath;
    QString text
            = QStringLiteral("Unsaved changes to %1 were kept when Quillix ended on %2.")
                      .arg(name, QLocale().toString(journal.lastModified(), QLocale::ShortFormat));
    if (!header.basePath.isEmpty() && !baseUnchanged(header))
        text += QStringLiteral("\r\rWarning: %1 has changed since (or is gone). The recovered "
                               "text is the one the journal holds, not the file as it is now.")
                        .arg(header.basePath);
    if (replayed.damaged)
        text += QStringLiteral("\r\rThe recovery journal is damaged: only the changes before "
                               "the damage can be recovered.");
    text += QStringLiteral("\r\rRecover the text?");
    return text;
}

// The text as a changed document window: the first window when it is new and untouched,
// else a new one. It takes the file's name, so that Save writes the file.
void openRecovered(frmParent &frame, const JournalFile::Replayed &replayed)
{
    DocTable &Docs = frame.module().Docs;
    frmChild *window = frame.ActiveDocument();
    const DocInfo *entry = Docs.Find(window);
    if (!entry || entry->HasFile != 0 || entry->Changed != 0 || window->Text1->Length() != 0)
        window = Module1::NewDocument(frame);
    window->Text1->SetEncoding(replayed.encoding);
    window->Text1->SetText(replayed.text);
    window->Text1->EmptyUndoBuffer();
    DocInfo *recovered = Docs.Find(window);
    recovered->Changed = -1;
    if (!replayed.header.basePath.isEmpty()) {
        window->SetCaption(replayed.header.basePath);
        recovered->HasFile = 1;
    }
    // The window keeps the text in a journal of its own before the old one goes.
    if (RecoveryJournal *journal = journalOf(*window))
        journal->Flush(true);
}

} // namespace

void Watch(frmChild &window)
{
    frmParent &frame = window.Frame();
    QPointer<frmChild> guard(&window);
    new RecoveryJournal(
            *window.Text1,
            [&frame, guard] {
                RecoveryJournal::Base base;
                const DocInfo *entry = guard ? frame.module().Docs.Find(guard) : nullptr;
                if (entry) {
                    if (entry->HasFile != 0)
                        base.path = guard->Caption();
                    base.changed = entry->Changed != 0;
                }
                return base;
            },
            &window);
}

void Saved(frmChild &window)
{
    if (RecoveryJournal *journal = journalOf(window))
        journal->Discard();
}

void Offer(frmParent &frame)
{
    const QDir directory(RecoveryJournal::Directory());
    const QFileInfoList journals = directory.entryInfoList(
            {QStringLiteral("*.journal")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &journal : journals) {
        if (!frame.isVisible())
            return;
        JournalFile::Header header;
        if (JournalFile::ReadHeader(journal.filePath(), &header) && JournalFile::WriterRuns(header))
            continue; // a running copy's own
        const JournalFile::Replayed replayed = JournalFile::ReplayFile(journal.filePath());
        if (!replayed.headerOk) {
            if (journal.size() > 0)
                frame.prompts().MsgBox(QStringLiteral("A recovery journal cannot be read and "
                                                      "is removed: %1")
                                               .arg(journal.filePath()),
                                       Prompts::Exclamation);
            QFile::remove(journal.filePath());
            continue;
        }
        switch (frame.prompts().MsgBox(question(replayed, journal),
                                       Prompts::YesNoCancel | Prompts::Question)) {
        case Prompts::Yes:
            openRecovered(frame, replayed);
            QFile::remove(journal.filePath());
            break;
        case Prompts::No:
            QFile::remove(journal.filePath());
            break;
        default:
            return; // this one and the rest stay for the next start
        }
    }
}

} // namespace Recovery
