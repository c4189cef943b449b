#include "recovery.h"

#include "documents/doc_table.h"
#include "documents/frmchild.h"
#include "documents/new_document.h"
#include "frame/frmparent.h"
#include "journal_file.h"
#include "platform/prompts.h"
#include "platform/text_editor.h"
#include "recovery_journal.h"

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

QString when(const QFileInfo &journal)
{
    return QLocale().toString(journal.lastModified(), QLocale::ShortFormat);
}

QString question(const JournalFile::Replayed &replayed, const QFileInfo &journal)
{
    const JournalFile::Header &header = replayed.header;
    const QString name
            = header.basePath.isEmpty() ? QStringLiteral("a new document") : header.basePath;
    QString text = QStringLiteral("Unsaved changes to %1 were kept when Quillix ended on %2.")
                           .arg(name, when(journal));
    if (header.baseSize >= 0 && !JournalFile::BaseFileUnchanged(header))
        text += QStringLiteral("\r\rWarning: %1 has changed since (or is gone). The recovered "
                               "text is the one the journal holds, not the file as it is now.")
                        .arg(header.basePath);
    if (replayed.damaged)
        text += QStringLiteral("\r\rThe recovery journal is damaged: only the changes before "
                               "the damage can be recovered.");
    text += QStringLiteral("\r\rRecover the text?");
    return text;
}

// The journal holds changes to a file that has changed since, and no whole copy of the
// file as it was: the text cannot be rebuilt.
QString lostQuestion(const JournalFile::Replayed &replayed, const QFileInfo &journal)
{
    return QStringLiteral("Unsaved changes to %1 were kept when Quillix ended on %2, but they "
                          "cannot be recovered: %1 has changed since (or is gone), and the "
                          "journal holds only the changes, not the text they were made "
                          "to.\r\rRemove the journal? (No keeps it for the next start, in "
                          "case the file comes back as it was.)")
            .arg(replayed.header.basePath, when(journal));
}

// The journal and the copy of its file go.
void removeJournal(const QString &path)
{
    const QString base = JournalFile::BaseCopyPath(path);
    QFile::remove(base + QStringLiteral(".new"));
    QFile::remove(base);
    QFile::remove(path);
}

// Files that copies which no longer run left half made (a base copy or a snapshot being
// written), and base copies whose journal is gone.
void removeLeftCopies(const QDir &directory)
{
    const QFileInfoList files = directory.entryInfoList({QStringLiteral("*.base"),
                                                         QStringLiteral("*.base.new"),
                                                         QStringLiteral("*.journal.new*")},
                                                        QDir::Files);
    for (const QFileInfo &file : files) {
        const QString stem = file.fileName().section(QLatin1Char('.'), 0, 0);
        const QStringList parts = stem.split(QLatin1Char('-'));
        if (parts.size() == 3
            && JournalFile::ProcessStartTime(parts[0].toLongLong()) == parts[1].toULongLong())
            continue; // a running copy's own
        if (file.fileName().endsWith(QLatin1String(".base"))
            && directory.exists(stem + QStringLiteral(".journal")))
            continue; // still to be offered
        QFile::remove(file.filePath());
    }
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
    // The file's name first: the window's new journal takes it when the text goes in, so
    // that a second crash still gives the text back under that name.
    DocInfo *recovered = Docs.Find(window);
    recovered->Changed = -1;
    if (!replayed.header.basePath.isEmpty()) {
        window->SetCaption(replayed.header.basePath);
        recovered->HasFile = 1;
    }
    window->Text1->SetEncoding(replayed.encoding);
    window->Text1->SetText(replayed.text);
    window->Text1->EmptyUndoBuffer();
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

void Loaded(frmChild &window)
{
    if (RecoveryJournal *journal = journalOf(window))
        journal->MatchesFile(window.Caption());
}

void Saved(frmChild &window)
{
    if (RecoveryJournal *journal = journalOf(window)) {
        journal->Discard();
        journal->MatchesFile(window.Caption());
    }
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
            removeJournal(journal.filePath());
            continue;
        }
        if (replayed.base == JournalFile::BaseSource::Missing) {
            const int answer = frame.prompts().MsgBox(lostQuestion(replayed, journal),
                                                      Prompts::YesNoCancel | Prompts::Exclamation);
            if (answer == Prompts::Yes)
                removeJournal(journal.filePath());
            else if (answer != Prompts::No)
                return;
            continue;
        }
        switch (frame.prompts().MsgBox(question(replayed, journal),
                                       Prompts::YesNoCancel | Prompts::Question)) {
        case Prompts::Yes:
            openRecovered(frame, replayed);
            removeJournal(journal.filePath());
            break;
        case Prompts::No:
            removeJournal(journal.filePath());
            break;
        default:
            return; // this one and the rest stay for the next start
        }
    }
    removeLeftCopies(directory);
}

} // namespace Recovery
