#include "recovery.h"

#include "documents/doc_table.h"
#include "documents/frmchild.h"
#include "documents/new_document.h"
#include "frame/frmparent.h"
#include "journal_file.h"
#include "platform/process_identity.h"
#include "platform/prompts.h"
#include "platform/text_editor.h"
#include "platform/wait_cursor.h"
#include "recovery_journal.h"
#include "recovery_notice.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QWindow>

#include <cstdio>
#include <sys/file.h>
#include <sys/stat.h>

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

QString question(const JournalFile::Replayed &replayed,
                 const JournalFile::FileNow &now,
                 const QFileInfo &journal)
{
    const JournalFile::Header &header = replayed.header;
    const QString name
            = header.basePath.isEmpty() ? QStringLiteral("a new document") : header.basePath;
    QString text = QStringLiteral("Unsaved changes to %1 were kept when Quillix ended on %2.")
                           .arg(name, when(journal));
    // Rebuilt on the copy of the file as it was: the file may hold other bytes by now. A
    // journal that holds its text can only tell by the file's size and time.
    const bool fileChanged = replayed.base == JournalFile::BaseSource::Copy
                                     ? !now.equalsBase
                                     : replayed.base == JournalFile::BaseSource::None
                                               && header.baseSize >= 0
                                               && !JournalFile::BaseFileUnchanged(header);
    if (fileChanged)
        text += QStringLiteral("\r\rWarning: %1 has changed since (or is gone). The recovered "
                               "text is the one the journal holds, not the file as it is now.")
                        .arg(header.basePath);
    if (replayed.damaged)
        text += QStringLiteral("\r\rThe recovery journal is damaged: only the changes before "
                               "the damage can be recovered.");
    text += QStringLiteral("\r\rRecover the text?");
    return text;
}

// The journal holds changes to a file, and neither a whole copy of the file as it was nor
// the file itself holds the bytes they were made to: the text cannot be rebuilt.
QString lostQuestion(const JournalFile::Replayed &replayed, const QFileInfo &journal)
{
    const QString &path = replayed.header.basePath;
    QString why;
    switch (replayed.missing) {
    case JournalFile::MissingBase::Changed:
        why = QStringLiteral("%1 has changed since (its bytes differ from those the changes "
                             "were made to)")
                      .arg(path);
        break;
    case JournalFile::MissingBase::Unreadable:
        why = QStringLiteral("%1 cannot be read (%2)").arg(path, replayed.missingError);
        break;
    case JournalFile::MissingBase::NoCopy:
        why = QStringLiteral("the copy of %1 as it was is missing or damaged").arg(path);
        break;
    }
    return QStringLiteral("Unsaved changes to %1 were kept when Quillix ended on %2, but they "
                          "cannot be recovered: %3, and the journal holds only the changes, "
                          "not the text they were made to.\r\rRemove the journal? (No keeps "
                          "it for the next start, in case the file comes back as it was.)")
            .arg(path, when(journal), why);
}

// The journal is too large to be read now, or one of the files it needs is.
QString passedOverMessage(const JournalFile::Replayed &replayed, const QFileInfo &journal)
{
    return QStringLiteral("The recovery journal %1 is kept for a later start, but not offered "
                          "now: %2.")
            .arg(journal.filePath(), replayed.passedOver);
}

// The frame is drawn before a journal is read: the start has not run its event loop yet,
// and a large journal takes a moment to read and replay. Only what draws it is handled
// here; input, a later start's files and a termination request wait for the event loop
// or the first question.
void drawFrame(frmParent &frame)
{
    constexpr auto kDrawOnly
            = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;
    // Under a window manager the frame shows a moment after it was asked to.
    constexpr int kExposeWaitMs = 500;
    QElapsedTimer waited;
    waited.start();
    QCoreApplication::processEvents(kDrawOnly);
    while (!(frame.windowHandle() && frame.windowHandle()->isExposed())
           && waited.elapsed() < kExposeWaitMs) {
        QThread::msleep(10);
        QCoreApplication::processEvents(kDrawOnly);
    }
    QCoreApplication::processEvents(kDrawOnly);
}

// Whether the journal open on fd is still the file at path: another start may have
// offered and removed it between the listing and the lock.
bool stillThere(int fd, const QString &path)
{
    struct stat open = {};
    struct stat named = {};
    return ::fstat(fd, &open) == 0 && open.st_nlink > 0
           && ::lstat(QFile::encodeName(path).constData(), &named) == 0
           && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// The journal and the copy of its file go.
void removeJournal(const QString &path)
{
    // The journal first: a copy without its journal is cleared at the next start, a journal
    // without its copy could no longer be replayed.
    QFile::remove(path);
    QFile::remove(JournalFile::BaseCopyPath(path));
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
            && ProcessIdentity::StartTime(parts[0].toLongLong()) == parts[1].toULongLong())
            continue; // a running copy's own
        if (file.fileName().endsWith(QLatin1String(".base"))
            && directory.exists(stem + QStringLiteral(".journal")))
            continue; // still to be offered
        QFile::remove(file.filePath());
    }
}

// The text as a changed document window: the first window when it is new and untouched,
// else a new one. It takes the file's name, so that Save writes the file.
frmChild *openRecovered(frmParent &frame, const JournalFile::Replayed &replayed)
{
    DocTable &Docs = frame.module().Docs;
    frmChild *window = frame.ActiveDocument();
    const DocInfo *entry = Docs.Find(window);
    if (!entry || entry->HasFile != 0 || entry->Changed != 0 || window->Text1->Length() != 0)
        window = Module1::NewDocument(frame);
    // The file's name first: the window's new journal takes it when the text goes in, so
    // that a second crash still gives the text back under that name.
    DocInfo *recovered = Docs.Find(window);
    recovered->SetChanged(true);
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
    return window;
}

} // namespace

void Watch(frmChild &window)
{
    frmParent &frame = window.Frame();
    QPointer<frmChild> guard(&window);
    auto *journal = new RecoveryJournal(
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
    RecoveryNotice::Attach(window, *journal);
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

QList<frmChild *> Offer(frmParent &frame)
{
    QList<frmChild *> recovered;
    const QDir directory(RecoveryJournal::Directory());
    // FIFOs and devices too, to be passed over with a line on standard error.
    const QFileInfoList journals
            = directory.entryInfoList({QStringLiteral("*.journal")},
                                      QDir::Files | QDir::System | QDir::Hidden,
                                      QDir::Time | QDir::Reversed);
    for (const QFileInfo &journal : journals) {
        if (!frame.isVisible())
            return recovered;
        const QString path = journal.filePath();
        // Opened without following a link or waiting on a FIFO; anything but a regular
        // file is passed over.
        const int fd = JournalFile::OpenToRead(path, false);
        QFile file;
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            continue;
        // One start at a time offers a journal, and keeps it locked until it is answered
        // and gone: another start that runs meanwhile passes over it.
        if (::flock(file.handle(), LOCK_EX | LOCK_NB) != 0 || !stillThere(file.handle(), path))
            continue;
        JournalFile::Header header;
        if (JournalFile::ReadHeader(file.handle(), &header) && JournalFile::WriterRuns(header))
            continue; // a running copy's own
        JournalFile::Replayed replayed;
        JournalFile::FileNow now;
        {
            WaitCursor hourglass;
            drawFrame(frame); // with the hourglass over it
            replayed = JournalFile::ReplayOpened(file.handle(), path);
            if (replayed.holdsChanges && replayed.base != JournalFile::BaseSource::Missing)
                now = JournalFile::CompareWithFile(replayed);
        }
        if (!replayed.headerOk) {
            if (journal.size() > 0)
                frame.prompts().MsgBox(QStringLiteral("A recovery journal cannot be read and "
                                                      "is removed: %1")
                                               .arg(path),
                                       Prompts::Exclamation);
            removeJournal(path);
            continue;
        }
        if (!replayed.passedOver.isEmpty()) {
            frame.prompts().MsgBox(passedOverMessage(replayed, journal), Prompts::Exclamation);
            continue;
        }
        // Nothing to give back: no change was kept (the end came within a second of the
        // first key), or the file holds the text (it came right after a save).
        if (!replayed.holdsChanges || now.equalsText) {
            if (replayed.damaged && !replayed.holdsChanges)
                std::fprintf(stderr,
                             "Quillix: a damaged recovery journal that holds no change is "
                             "removed: %s.\n",
                             qPrintable(path));
            removeJournal(path);
            continue;
        }
        if (replayed.base == JournalFile::BaseSource::Missing) {
            const int answer = frame.prompts().MsgBox(lostQuestion(replayed, journal),
                                                      Prompts::YesNoCancel | Prompts::Exclamation);
            if (answer == Prompts::Yes)
                removeJournal(path);
            else if (answer != Prompts::No)
                return recovered;
            continue;
        }
        switch (frame.prompts().MsgBox(question(replayed, now, journal),
                                       Prompts::YesNoCancel | Prompts::Question)) {
        case Prompts::Yes:
            recovered.append(openRecovered(frame, replayed));
            removeJournal(path);
            break;
        case Prompts::No:
            removeJournal(path);
            break;
        default:
            return recovered; // this one and the rest stay for the next start
        }
    }
    removeLeftCopies(directory);
    return recovered;
}

} // namespace Recovery
