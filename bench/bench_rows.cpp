#include "bench_rows.h"

#include "documents/document_files.h"
#include "documents/frmchild.h"
#include "documents/new_document.h"
#include "editing/change_case.h"
#include "editing/edit_commands.h"
#include "editing/line_end_repair.h"
#include "editing/paragraph_wrap.h"
#include "frame/frmparent.h"
#include "html/html_toolbar.h"
#include "html/list_table_builders.h"
#include "platform/prompts.h"
#include "platform/text_editor.h"
#include "recovery/journal_file.h"
#include "recovery/recovery_journal.h"
#include "search/difference.h"
#include "search/frmfind.h"
#include "search/search_commands.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace BenchRows {

namespace {

qint64 peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // kilobytes on Linux
}

// Answers every message box at once (OK where that is the only button, else Cancel) and
// keeps what was asked, so a row can check the command's report.
class BenchPrompts : public Prompts
{
public:
    int MsgBox(const QString &prompt, int style, const QString &) override
    {
        messages.append(prompt);
        return (style & 7) == OKOnly ? OK : Cancel;
    }
    QString InputBox(const QString &prompt, const QString &, const QString &) override
    {
        messages.append(prompt);
        return {};
    }
    void Beep() override {}

    QStringList messages;
};

// A shown frame with its settings in a temporary directory and prompts that never block.
class Session
{
public:
    Session()
    {
        const QString config = m_config.filePath(QStringLiteral("config"));
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        frame = std::make_unique<frmParent>();
        auto bench = std::make_unique<BenchPrompts>();
        prompts = bench.get();
        frame->setPrompts(std::move(bench));
        frame->show();
        QApplication::setActiveWindow(frame.get());
        QCoreApplication::processEvents();
    }

    // File > Open of one file; the window it opened in.
    frmChild &open(const QString &path)
    {
        Module1::OpenDocument(*frame, path);
        frmChild *window = frame->ActiveDocument();
        if (!window || window->Caption() != path) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
            std::fflush(stderr);
            _exit(1);
        }
        settle(*window);
        return *window;
    }

    // What the user waits for after a command: the editor drawn again and the events the
    // command left (the line display among them) handled.
    static void settle(frmChild &window)
    {
        window.Text1->viewport()->repaint();
        QCoreApplication::processEvents();
    }

    // Set up: the command's time limit starts now.
    static void ready()
    {
        std::printf("ready %lld\n", static_cast<long long>(peakKiB()));
        std::fflush(stdout);
    }

    // The process ends without taking the frame down, so its settings go here.
    void removeSettings() { m_config.remove(); }

    std::unique_ptr<frmParent> frame;
    BenchPrompts *prompts;

private:
    QTemporaryDir m_config;
};

struct Measured
{
    double seconds = 0;
    qint64 peakKiB = 0; // taken right after the command, before any check
    QString check = QStringLiteral("ok");
};

// Times the command once and takes the peak memory after it.
Measured measure(const std::function<void()> &command)
{
    QElapsedTimer timer;
    timer.start();
    command();
    Measured m;
    m.seconds = timer.nsecsElapsed() / 1e9;
    m.peakKiB = peakKiB();
    return m;
}

double secondsOf(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return timer.nsecsElapsed() / 1e9;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
}

QString expected(const char *what, qint64 got, qint64 want)
{
    return got == want ? QStringLiteral("ok")
                       : QStringLiteral("%1 %2, expected %3").arg(what).arg(got).arg(want);
}

// A key typed as the user types it: pressed and released on the editor.
void typeKey(frmChild &window)
{
    QTest::keyClick(window.Text1, Qt::Key_A);
}

void placeCaret(frmChild &window, const QString &where)
{
    TextEditor &editor = *window.Text1;
    const qsizetype at = where == QLatin1String("start")    ? 0
                         : where == QLatin1String("middle") ? editor.Length() / 2
                                                            : editor.Length();
    editor.SetSelStart(at);
    Session::settle(window);
}

void selectAll(frmChild &window)
{
    EditCommands::SelectAll(window);
    Session::settle(window);
}

// How often the file holds a line feed, and a CR LF pair, read in blocks so that the
// count leaves the peak memory alone.
std::pair<qint64, qint64> lineEndsIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {-1, -1};
    qint64 lineFeeds = 0, pairs = 0;
    char previous = 0;
    for (QByteArray block; !(block = file.read(1 << 20)).isEmpty();) {
        for (const char c : block) {
            if (c == '\n') {
                ++lineFeeds;
                pairs += previous == '\r';
            }
            previous = c;
        }
    }
    return {lineFeeds, pairs};
}

// The rows. Each calls the program's own command in one place, as its menu item, key or
// toolbar button does.

Measured load(Session &s, const Request &r)
{
    Session::ready();
    frmChild *window = nullptr;
    Measured m = measure([&] { window = &s.open(r.file); });
    m.check = expected("length", window->Text1->Length(), QFileInfo(r.file).size());
    return m;
}

Measured save(Session &s, const Request &r)
{
    frmChild &window = s.open(r.file);
    const QString out = r.file + QStringLiteral(".saved-%1").arg(getpid());
    const int index = s.frame->module().Docs.IndexOf(&window);
    Session::ready();
    bool written = false;
    Measured m = measure([&] { written = Module1::WriteDocument(*s.frame, index, out); });
    // The generated files end in CR LF, so nothing is added.
    m.check = written ? expected("saved size", QFileInfo(out).size(), QFileInfo(r.file).size())
                      : QStringLiteral("not written: ") + s.prompts->messages.join(' ');
    QFile::remove(out);
    return m;
}

// The processor time the process takes in the two seconds after the file is open and
// drawn, nothing being done: timers, idle work.
Measured idle(Session &s, const Request &r)
{
    s.open(r.file);
    Session::ready();
    const auto cpuSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
               + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double before = cpuSeconds();
    QTest::qWait(2000);
    Measured m;
    m.seconds = cpuSeconds() - before;
    m.peakKiB = peakKiB();
    return m;
}

// Search > Find Next (F3) from the start of the document, the Find window hidden: the
// whole text, then the empty part before the caret, then the "Finished" message.
Measured findNext(Session &s, const Request &r, bool matchCase)
{
    frmChild &window = s.open(r.file);
    frmFind &find = FindWindow(*s.frame);
    find.setFindText(SearchText(QString::fromUtf8(r.pattern)));
    find.chkCase->setChecked(matchCase);
    Session::ready();
    std::vector<double> times;
    for (int i = 0; i < r.samples; ++i) {
        window.Text1->SetSelStart(0);
        times.push_back(secondsOf([&] { SearchCommands::FindNext(window); }));
    }
    Measured m;
    m.seconds = median(times);
    m.peakKiB = peakKiB();
    m.check = expected(
            "finished messages",
            s.prompts->messages.count(QStringLiteral("Finished searching the specified region.")),
            r.samples);
    return m;
}

// How often the file holds the byte, read in blocks.
qint64 countIn(const QString &path, char byte)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 count = 0;
    for (QByteArray block; !(block = file.read(1 << 20)).isEmpty();)
        count += block.count(byte);
    return count;
}

// Replace all of "a" by "bb", match case, This document, from the start: the Find
// window's All button, the window shown so the run goes on to the end.
void replaceAll(Session &s, frmChild &window)
{
    frmFind &find = FindWindow(*s.frame);
    window.Text1->SetSelStart(0);
    find.setFindText(SearchText(QStringLiteral("a")));
    find.txtReplace->setPlainText(QStringLiteral("bb"));
    find.chkCase->setChecked(true);
    find.engine.state.Txt1 = window.Text1;
    find.engine.state.TopDoc = window.Text1;
    find.engine.state.Till = window.Text1->Length();
    find.show();
    find.cmdAll_Click();
    find.hide();
    Session::settle(window);
}

Measured replaceAllRow(Session &s, const Request &r)
{
    frmChild &window = s.open(r.file);
    const qint64 hits = countIn(r.file, 'a');
    Session::ready();
    Measured m = measure([&] { replaceAll(s, window); });
    const QString report = QStringLiteral("%1 replacements made").arg(hits);
    if (!s.prompts->messages.contains(report))
        m.check = QStringLiteral("report \"%1\", expected \"%2\"")
                          .arg(s.prompts->messages.join(' '), report);
    else
        m.check = expected("length", window.Text1->Length(), QFileInfo(r.file).size() + hits);
    return m;
}

Measured key(Session &s, const Request &r, const QString &where, bool afterReplaceAll = false)
{
    frmChild &window = s.open(r.file);
    if (afterReplaceAll)
        replaceAll(s, window);
    placeCaret(window, where);
    const qsizetype before = window.Text1->Length();
    constexpr int kWarmUp = 3;
    for (int i = 0; i < kWarmUp; ++i) {
        typeKey(window);
        Session::settle(window);
    }
    Session::ready();
    std::vector<double> times;
    for (int i = 0; i < r.samples; ++i) {
        times.push_back(secondsOf([&] {
            typeKey(window);
            Session::settle(window);
        }));
    }
    Measured m;
    m.seconds = median(times);
    m.peakKiB = peakKiB();
    m.check = expected("typed", window.Text1->Length() - before, kWarmUp + r.samples);
    return m;
}

Measured undo(Session &s, const Request &r, const QString &where)
{
    frmChild &window = s.open(r.file);
    placeCaret(window, where);
    const qsizetype before = window.Text1->Length();
    const auto undoOnce = [&] {
        EditCommands::Undo(window); // Edit > Undo
        Session::settle(window);
    };
    typeKey(window);
    Session::settle(window);
    undoOnce();
    Session::ready();
    std::vector<double> times;
    for (int i = 0; i < r.samples; ++i) {
        typeKey(window);
        Session::settle(window);
        times.push_back(secondsOf(undoOnce));
    }
    Measured m;
    m.seconds = median(times);
    m.peakKiB = peakKiB();
    m.check = expected("length after undo", window.Text1->Length(), before);
    return m;
}

Measured firstKey(Session &s, const Request &r)
{
    frmChild &window = s.open(r.file);
    Session::ready();
    Measured m = measure([&] {
        typeKey(window);
        Session::settle(window);
    });
    m.check = expected("length", window.Text1->Length(), QFileInfo(r.file).size() + 1);
    return m;
}

Measured fixNewLines(Session &s, const Request &r)
{
    frmChild &window = s.open(r.file);
    const auto [lineFeeds, pairs] = lineEndsIn(r.file);
    const qint64 repairs = lineFeeds - pairs;
    Session::ready();
    Measured m = measure([&] {
        LineEndRepair::FixNewLineCharacters(window); // Edit > Fix New Line Characters
        Session::settle(window);
    });
    const QString report = QStringLiteral("%1 replacements made").arg(repairs);
    if (!s.prompts->messages.contains(report))
        m.check = QStringLiteral("report \"%1\", expected \"%2\"")
                          .arg(s.prompts->messages.join(' '), report);
    else
        m.check = expected("length", window.Text1->Length(), QFileInfo(r.file).size() + repairs);
    return m;
}

Measured changeCase(Session &s, const Request &r, int mode)
{
    frmChild &window = s.open(r.file);
    selectAll(window);
    const QByteArray head = window.Text1->TextRange(0, 4096);
    Session::ready();
    Measured m = measure([&] {
        Module1::ChangeCase(*s.frame, std::int16_t(mode)); // Edit > Upper/Lower/Proper Case
        Session::settle(window);
    });
    const QByteArray want = CaseConversion::Convert(head, mode, window.Text1->Encoding());
    if (window.Text1->TextRange(0, head.size()) != want)
        m.check = QStringLiteral("the text did not change as the command says");
    else
        m.check = expected("length", window.Text1->Length(), QFileInfo(r.file).size());
    return m;
}

// The HTML toolbar's button of that key on the whole text; with alt, the Alt key is held
// down while it runs.
Measured buildFromLines(Session &s, const Request &r, const char *button, bool alt)
{
    frmChild &window = s.open(r.file);
    selectAll(window);
    const qint64 before = window.Text1->Length();
    const qint64 rows = lineEndsIn(r.file).second + 1;
    if (alt) {
        // Through the window system, so the keyboard state that the command reads has it.
        QTest::keyPress(s.frame->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
        if (!ListTableBuilders::AltKeyDown()) {
            std::fprintf(stderr, "the Alt key could not be held down\n");
            _exit(1);
        }
    }
    Session::ready();
    Measured m = measure([&] {
        HtmlToolbar::ButtonClick(*s.frame, QString::fromLatin1(button), false);
        Session::settle(window);
    });
    // Every line ends in CR LF, and end tags are off: "<LI>" before each line and before the
    // empty item after the last; "<TR><TD>" for the CR LF of each row and the first row.
    const qint64 added = window.Text1->Length() - before;
    if (!alt) {
        m.check = expected("bytes added", added, (qstrcmp(button, "LI") == 0 ? 4 : 8) * rows);
    } else {
        // Each row starts with an empty cell, and the empty last row ends in one.
        m.check = expected("cells filled", window.Text1->Text().count("\xC2\xA0"), rows);
    }
    return m;
}

// Search > Difference (Ctrl+D) from the starts of the big document and another beside it:
// its copy, or the same text with LF line ends.
Measured difference(Session &s, const Request &r, const QString &otherName)
{
    frmChild &other = s.open(QFileInfo(r.file).dir().filePath(otherName));
    frmChild &window = s.open(r.file); // active, maximized: Ctrl+D is pressed here
    other.Text1->SetSelStart(0);
    window.Text1->SetSelStart(0);
    Session::settle(other);
    Session::settle(window);
    Session::ready();
    Measured m = measure([&] {
        Difference::FindDifference(window); // what Ctrl+D runs
        Session::settle(window);
    });
    const TextEditor &a = *window.Text1;
    const TextEditor &b = *other.Text1;
    if (!s.prompts->messages.contains(QStringLiteral("End of document reached."))) {
        m.check = QStringLiteral("no end message: ") + s.prompts->messages.join(' ');
    } else if (a.SelStart() < a.Length() - 2) { // ran to this document's last line
        m.check = expected("stop", a.SelStart(), a.Length() - 2);
    } else { // the text before both stops is the same, CRs aside
        QByteArray x = a.TextRange(a.SelStart() - 4096, a.SelStart());
        QByteArray y = b.TextRange(b.SelStart() - 4096, b.SelStart());
        x.replace("\r", "");
        y.replace("\r", "");
        const qsizetype n = std::min(x.size(), y.size());
        if (x.right(n) != y.right(n))
            m.check = QStringLiteral("the stops differ");
    }
    return m;
}

// Edit > Paragraph Wrap (Ctrl+6) with the caret at the start of a document that is one
// paragraph: every CR LF becomes a space, and the caret ends at the end.
Measured paragraphWrap(Session &s, const Request &r)
{
    frmChild &window = s.open(r.file);
    window.Text1->SetSelStart(0);
    Session::settle(window);
    const qint64 before = window.Text1->Length();
    const qint64 pairs = lineEndsIn(r.file).second;
    Session::ready();
    Measured m = measure([&] {
        ParagraphWrap::Wrap(window);
        Session::settle(window);
    });
    m.check = expected("length", window.Text1->Length(), before - pairs);
    if (m.check == QLatin1String("ok") && window.Text1->SelStart() != window.Text1->Length())
        m.check = QStringLiteral("caret not at the end");
    return m;
}

// What a start that recovers a document does after a crash: the journal of a typed key at
// the end of the big document replayed onto its base copy, and the text put into a new
// document window.
Measured recover(Session &s, const Request &r)
{
    frmChild &window = s.open(r.file);
    window.Text1->SetSelStart(window.Text1->Length());
    typeKey(window);
    Session::settle(window);
    auto *journal = window.findChild<RecoveryJournal *>(QString(), Qt::FindDirectChildrenOnly);
    if (!journal) {
        Measured m;
        m.check = QStringLiteral("no journal");
        return m;
    }
    journal->Flush(true);
    // The base copy is made by a worker thread from the first flush on.
    const QString copy = JournalFile::BaseCopyPath(journal->Path());
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(copy) && waited.elapsed() < 60'000)
        QTest::qWait(20);
    const QString path = journal->Path();
    Session::ready();
    frmChild *recovered = nullptr;
    Measured m = measure([&] {
        const JournalFile::Replayed replayed = JournalFile::ReplayFile(path);
        recovered = Module1::NewDocument(*s.frame);
        recovered->Text1->SetText(replayed.text);
        Session::settle(*recovered);
    });
    m.check = expected(
            "recovered length", recovered->Text1->Length(), QFileInfo(r.file).size() + 1);
    return m;
}

// What a start does with the journal of a document of the big file in which 18,000 keys
// were typed near its start before a crash (a key in ten a Backspace, the caret moving
// every 500 keys within the first 64 KiB): the journal read and replayed on the whole copy
// of the file beside it, and the file compared with the text, up to the question.
Measured replay(Session &, const Request &r)
{
    constexpr int kKeys = 18000;
    QFile source(r.file);
    if (!source.open(QIODevice::ReadOnly)) {
        Measured m;
        m.check = QStringLiteral("cannot read the file");
        return m;
    }
    const QByteArray bytes = source.readAll();
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    const QString path = r.file + QStringLiteral(".replay.journal");
    const QString copy = JournalFile::BaseCopyPath(path);
    QFile::remove(copy);
    QFile::copy(r.file, copy);
    QFile base(copy);
    base.open(QIODevice::Append);
    base.write(JournalFile::baseFooter(bytes.size(), hash));
    base.close();

    JournalFile::Header header = JournalFile::ThisProcess();
    header.basePath = r.file;
    header.baseIsFile = JournalFile::FileStamp(r.file, &header.baseSize, &header.baseModifiedNs);
    QByteArray journal
            = JournalFile::record(JournalFile::HeaderRecord, JournalFile::encodeHeader(header))
              + JournalFile::record(JournalFile::BaseRecord, hash);
    // The same keys on the first MiB, one by one: what the start of the text must become.
    QByteArray head = bytes.first(std::min<qsizetype>(bytes.size(), 1 << 20));
    QByteArray batch;
    qsizetype caret = 0;
    for (int key = 0; key < kKeys; ++key) {
        if (key % 500 == 0)
            caret = std::min<qsizetype>(4096 + (key / 500) * 1500 % 65536, head.size());
        if (key % 10 == 9 && caret > 0) {
            JournalFile::appendDelete(batch, --caret, 1);
            head.remove(caret, 1);
        } else {
            const char typed = char('a' + key % 26);
            JournalFile::appendInsert(batch, caret, QByteArrayView(&typed, 1));
            head.insert(caret++, typed);
        }
        if (key % 10 == 9) { // about what a second of typing gives
            journal += JournalFile::record(JournalFile::BatchRecord, batch);
            batch.clear();
        }
    }
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(journal);
    out.close();
    const qint64 length = bytes.size() + head.size() - std::min<qsizetype>(bytes.size(), 1 << 20);

    Session::ready();
    JournalFile::Replayed replayed;
    Measured m = measure([&] {
        replayed = JournalFile::ReplayFile(path);
        JournalFile::CompareWithFile(replayed);
    });
    if (replayed.base != JournalFile::BaseSource::Copy)
        m.check = QStringLiteral("not replayed on the copy of the file");
    else if (replayed.text.size() != length)
        m.check = expected("length", replayed.text.size(), length);
    else if (QByteArrayView(replayed.text).first(head.size()) != head)
        m.check = QStringLiteral("the start of the text is not the keys' text");
    QFile::remove(path);
    QFile::remove(copy);
    return m;
}

using RowFunction = std::function<Measured(Session &, const Request &)>;

const std::map<QString, RowFunction> &rows()
{
    static const std::map<QString, RowFunction> all = {
            {QStringLiteral("load"), load},
            {QStringLiteral("long-open"), load},
            {QStringLiteral("long-idle"), idle},
            {QStringLiteral("long-key-other"),
             [](Session &s, const Request &r) { return key(s, r, QStringLiteral("start")); }},
            {QStringLiteral("long-key-inside"),
             [](Session &s, const Request &r) { return key(s, r, QStringLiteral("middle")); }},
            {QStringLiteral("save"), save},
            {QStringLiteral("find-case"),
             [](Session &s, const Request &r) { return findNext(s, r, true); }},
            {QStringLiteral("find-nocase"),
             [](Session &s, const Request &r) { return findNext(s, r, false); }},
            {QStringLiteral("replace-all"), replaceAllRow},
            {QStringLiteral("wrap"), paragraphWrap},
            {QStringLiteral("recover"), recover},
            {QStringLiteral("replay"), replay},
            {QStringLiteral("diff-same"),
             [](Session &s, const Request &r) {
                 return difference(s, r, QStringLiteral("big-crlf-copy.html"));
             }},
            {QStringLiteral("diff-eol"),
             [](Session &s, const Request &r) {
                 return difference(s, r, QStringLiteral("big-lf.html"));
             }},
            {QStringLiteral("key-after-replace"),
             [](Session &s, const Request &r) { return key(s, r, QStringLiteral("end"), true); }},
            {QStringLiteral("key-start"),
             [](Session &s, const Request &r) { return key(s, r, QStringLiteral("start")); }},
            {QStringLiteral("key-middle"),
             [](Session &s, const Request &r) { return key(s, r, QStringLiteral("middle")); }},
            {QStringLiteral("key-end"),
             [](Session &s, const Request &r) { return key(s, r, QStringLiteral("end")); }},
            {QStringLiteral("undo-start"),
             [](Session &s, const Request &r) { return undo(s, r, QStringLiteral("start")); }},
            {QStringLiteral("undo-middle"),
             [](Session &s, const Request &r) { return undo(s, r, QStringLiteral("middle")); }},
            {QStringLiteral("undo-end"),
             [](Session &s, const Request &r) { return undo(s, r, QStringLiteral("end")); }},
            {QStringLiteral("first-key"), firstKey},
            {QStringLiteral("fixlf"), fixNewLines},
            {QStringLiteral("upper"),
             [](Session &s, const Request &r) { return changeCase(s, r, CaseConversion::Upper); }},
            {QStringLiteral("lower"),
             [](Session &s, const Request &r) { return changeCase(s, r, CaseConversion::Lower); }},
            {QStringLiteral("proper"),
             [](Session &s, const Request &r) { return changeCase(s, r, CaseConversion::Proper); }},
            {QStringLiteral("list"),
             [](Session &s, const Request &r) { return buildFromLines(s, r, "LI", false); }},
            {QStringLiteral("table"),
             [](Session &s, const Request &r) { return buildFromLines(s, r, "TR", false); }},
            {QStringLiteral("altfill"),
             [](Session &s, const Request &r) { return buildFromLines(s, r, "TR", true); }},
    };
    return all;
}

} // namespace

QStringList Names()
{
    QStringList names;
    for (const auto &entry : rows())
        names.append(entry.first);
    return names;
}

bool TakesMedian(const QString &row)
{
    return row.startsWith(QLatin1String("find-")) || row.startsWith(QLatin1String("key-"))
           || row.startsWith(QLatin1String("long-key-")) || row.startsWith(QLatin1String("undo-"));
}

int Run(const Request &request)
{
    const auto found = rows().find(request.row);
    if (found == rows().end()) {
        std::fprintf(stderr, "no row %s\n", qPrintable(request.row));
        return 2;
    }
    Session session;
    const Measured m = found->second(session, request);
    session.removeSettings();
    std::printf("result %.9f %lld %s\n",
                m.seconds,
                static_cast<long long>(m.peakKiB),
                qPrintable(m.check));
    std::fflush(stdout);
    // The frame and its documents are not taken down: that is not part of any row.
    _exit(0);
}

} // namespace BenchRows
