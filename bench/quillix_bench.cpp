// Runs every long command of Quillix on generated documents next to a command-line peer
// doing the same work, and prints one table: command, size, Quillix's time, the peer's,
// their ratio and the peak memory of the process that ran the command.
//
// Each row runs in a process of its own (this program started again with --row), so it
// has its own peak memory and a clean heap, and a row that takes too long is stopped
// without ending the benchmark.

#include "bench_rows.h"
#include "big_html.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#ifndef QUILLIX_BENCH_BUILD_TYPE
// Default for the build type printed in the table's first line, used when the build does not
// define it.
#define QUILLIX_BENCH_BUILD_TYPE "unknown"
#endif

namespace {

// Bytes in one MiB: it turns the MiB settings into byte counts and file sizes into the MiB figures
// of the table.
constexpr double kMiB = 1024.0 * 1024.0;
// A process that took longer than this once is not run again for the median.
constexpr double kRepeatBelowSeconds = 5.0;
// Time a row's process may take to set up (make the frame, open the file).
constexpr int kSetupLimitMs = 300'000;

// What one benchmark run measures. The fields hold the full-run defaults, main lowers some of them
// for --quick, and each explicit option then overrides either. The same values reach the --row
// child processes through their arguments.
struct Settings
{
    // Size of the big CR LF document, its LF twin and its copy.
    double bigMiB = 100;
    // Size of the case-conversion document and of the Paragraph Wrap paragraph.
    double caseMiB = 10;
    // Size of the long-line documents; the 10 MiB one takes the smaller of this and 10.
    double longMiB = 50;
    // Line count of the list and table builder documents.
    qint64 lines = 100'000;
    // Limit on a row process once it reports ready, and on each single peer run.
    int timeoutSeconds = 120;
    int runs = 3;     // processes per single-shot row
    int peerRuns = 5; // runs of each peer
    int samples = 11; // timings inside a process for the rows that repeat
    // Text handed to the find rows and to grep. The find rows expect it to be absent from the
    // documents.
    QByteArray pattern = "quillix-absent-text";
    // Row names kept for the table; when empty, every row runs.
    QStringList only;
};

// One timing: a row's process or a peer.
struct Figure
{
    // Timed-out figures also have ran set, so the table shows a time instead of "failed".
    bool ran = false;      // false: failed, see error
    bool timedOut = false; // stopped at the time limit
    // On a time-out this holds the limit, not a measured time.
    double seconds = 0;
    // From the result line, or from the kernel's VmHWM when the process had to be stopped.
    qint64 peakKiB = 0;
    // Parsed from the child's "ready" line.
    qint64 setupKiB = 0; // peak before the command
    // The rest of the child's result line. Anything other than "ok" becomes a note under the
    // table.
    QString check;
    // Non-empty only when the run failed; it becomes a note under the table.
    QString error;
};

// The command-line peer of a row: a program run with LC_ALL=C, or the same row in a small
// document.
struct Peer
{
    // Shown in the table's peer column.
    QString label;
    // Run through QProcess with arguments; the shell peers pass their paths as $1 and $2 after the
    // "sh" placeholder for $0.
    QString program;
    QStringList arguments;
    QString input;     // standard input, when not empty
    QString output;    // standard output: a file, or the null device when empty
    // When set, program is ignored and runRow runs the same row on this file.
    QString smallFile; // the row again on this file, instead of a program
};

// One line of the table: the row name passed to --row, the command text shown, the document it
// runs on, and its peer.
struct Row
{
    // Must be one of BenchRows::Names(); main checks the --rows list against them.
    QString name; // the row a process runs
    QString command;
    // When true, the size column shows the line count before the MiB figure.
    bool inLines; // its size is given in lines
    QString file;
    Peer peer;
};

// Paths of every generated document, all inside the benchmark's temporary directory. Only the ones
// a kept row needs get written.
struct Files
{
    QString big, bigLf, bigCopy, small, caseText, lines, tabbedLines, paragraph;
    // A short line, then one long line of the big document's text (its lines joined by
    // spaces); the same bytes in lines of 100 characters; a long line of 10 MiB.
    QString longLine, longLines, longLine10;
};

// Takes its vector by value, so sorting leaves the caller's copy alone. For even counts it takes
// the upper middle: {1, 2, 3, 4} gives index 2, so 3. An empty vector gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One paragraph of the given size: words on CR LF lines of about 80 characters, no empty
// line and no tag, as Paragraph Wrap joins it.
QString writeParagraph(const QString &path, qint64 bytes)
{
    // Ten words, picked by (seed >> 16) % 10.
    static const char *const words[] = {"lorem",
                                        "ipsum",
                                        "dolor",
                                        "sit",
                                        "amet",
                                        "consectetur",
                                        "adipiscing",
                                        "elit",
                                        "sed",
                                        "do"};
    QByteArray text;
    // The last line may run past bytes by one line, so a little extra room is reserved.
    text.reserve(bytes + 128);
    // Fixed seed, so the paragraph has the same bytes on every run.
    quint32 seed = 1;
    // Stops at the first line end at or past bytes, so the file can exceed the requested size by
    // up to one line.
    while (text.size() < bytes) {
        const qsizetype lineStart = text.size();
        // Words are added until the line has at least 75 characters. The break comes after a word,
        // so no space is left before CR LF. A line stays under 75 before its last word, and no
        // word is longer than 11 characters, so lines run from 75 to 85 characters plus CR LF.
        for (;;) {
            // A linear congruential step on 32-bit unsigned values, which wrap modulo 2^32.
            seed = seed * 1103515245u + 12345u;
            text += words[(seed >> 16) % 10];
            if (text.size() - lineStart >= 75)
                break;
            text += ' ';
        }
        text += "\r\n";
    }
    QFile file(path);
    // A short write counts as failure too. The error text is returned, or an empty string on
    // success.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return file.errorString();
    return {};
}

// A short first line, then the big document's text (its lines joined by a space) up to
// the given size: in one line when lineLength is 0, else in lines of lineLength
// characters, CR LF included.
QString writeLongLine(const QString &path, qint64 bytes, qint64 lineLength)
{
    // This header line is not counted in bytes: head is subtracted below.
    QByteArray text = "<!-- one long line follows -->\r\n";
    const qsizetype head = text.size();
    // Extra room for the line ends added when the text is broken into lines.
    text.reserve(head + bytes + bytes / 40 + 128);
    // The default seed, the same one the big documents use, so this text is the big document's own
    // lines.
    BigHtml source(BigHtml::CrLf);
    while (text.size() - head < bytes) {
        QByteArray line = source.NextLine();
        // Removes each line's CR LF so the lines join with single spaces.
        line.chop(2);
        text += line;
        text += ' ';
    }
    // Cuts the body to exactly bytes, possibly in the middle of a word.
    text.truncate(head + bytes);
    // Each output line holds lineLength - 2 characters plus CR LF: for 100 that is 98 characters
    // then CR LF, 100 bytes in all. The last chunk may be shorter. A lineLength of 0, 1 or 2 keeps
    // the body as one line.
    if (lineLength > 2) {
        QByteArray broken;
        broken.reserve(text.size() + text.size() / (lineLength - 2) * 2 + 2);
        // The header line is copied unchanged; it already ends with CR LF.
        broken += text.first(head);
        for (qsizetype at = head; at < text.size(); at += lineLength - 2)
            broken += text.mid(at, lineLength - 2) + "\r\n";
        text = broken;
    } else {
        // The single long line still ends with CR LF.
        text += "\r\n";
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return file.errorString();
    return {};
}

// The peak resident size of a running process, from the kernel (kB).
qint64 runningPeakKiB(qint64 pid)
{
    // The Linux /proc status file of the process. The result is 0 when it cannot be opened, for
    // example once the process is gone, or when the VmHWM line is missing.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmHWM:   81234 kB" becomes "81234 kB" after the label and trimming, and
        // its first word gives 81234.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

QString tail(const QByteArray &text)
{
    // Keeps only the last 600 bytes of a process's error output, so a note stays short.
    return QString::fromLocal8Bit(text.right(600)).trimmed();
}

// Runs one row in a process of its own. The time limit counts from the moment the process
// says it is set up.
Figure runRowProcess(const Settings &settings, const QString &row, const QString &file)
{
    // The child speaks a two-line protocol on standard output: "ready <setup KiB>" once set up,
    // then "result <seconds> <peak KiB> <check words>".
    Figure figure;
    QProcess process;
    // Whatever a process leaves in its temporary directory (its settings, when it is
    // stopped at the time limit) goes with the benchmark's own directory.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The row's document lives in the benchmark's temporary directory, so that directory becomes
    // the child's TMPDIR.
    environment.insert(QStringLiteral("TMPDIR"), QFileInfo(file).absolutePath());
    process.setProcessEnvironment(environment);
    // The benchmark's own executable, started again in --row mode.
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments({QStringLiteral("--row"),
                          row,
                          QStringLiteral("--samples"),
                          QString::number(settings.samples),
                          QStringLiteral("--pattern"),
                          QString::fromLocal8Bit(settings.pattern),
                          file});
    process.start();
    QByteArray out;
    QElapsedTimer setup;
    setup.start();
    // Reads until "ready " has arrived and the output ends at a line end, so the whole ready line
    // is in hand. Each wait gets the setup time that is left, at least 1 ms. The loop ends early
    // when the wait fails, which covers both the setup limit and the child exiting.
    while (!out.contains("ready ") || !out.endsWith('\n')) {
        if (!process.waitForReadyRead(int(std::max<qint64>(1, kSetupLimitMs - setup.elapsed()))))
            break;
        out += process.readAllStandardOutput();
    }
    const qsizetype readyAt = out.indexOf("ready ");
    // The child never reported ready within the setup limit, or died first. It is killed and the
    // row fails with the tail of its error output.
    if (readyAt < 0) {
        process.kill();
        process.waitForFinished(-1);
        figure.error = QStringLiteral("no start: ") + tail(process.readAllStandardError());
        return figure;
    }
    // The digits after "ready " up to the line end, in KiB.
    figure.setupKiB = out.mid(readyAt + 6).split('\n').value(0).toLongLong();
    // The time limit counts only from here, so a slow setup does not use up a row's time.
    if (!process.waitForFinished(settings.timeoutSeconds * 1000)) {
        // The peak is read before the kill, because the /proc entry goes away once the process is
        // reaped.
        figure.peakKiB = runningPeakKiB(process.processId());
        process.kill();
        process.waitForFinished(-1);
        figure.ran = true;
        figure.timedOut = true;
        figure.seconds = settings.timeoutSeconds;
        return figure;
    }
    // Collects what the child wrote after its ready line.
    out += process.readAllStandardOutput();
    const qsizetype resultAt = out.indexOf("result ");
    // A crash, or an exit without a result line, fails the row.
    if (process.exitStatus() != QProcess::NormalExit || resultAt < 0) {
        figure.error = QStringLiteral("failed: ") + tail(process.readAllStandardError());
        return figure;
    }
    // "result 0.52 81234 ok" gives 0.52 seconds and 81234 KiB. The words after the third field are
    // joined again, so a check can hold spaces.
    const QList<QByteArray> fields = out.mid(resultAt).split('\n').value(0).split(' ');
    figure.ran = true;
    figure.seconds = fields.value(1).toDouble();
    figure.peakKiB = fields.value(2).toLongLong();
    figure.check = QString::fromLocal8Bit(fields.mid(3).join(' '));
    return figure;
}

// The row's processes: one for a row that takes its own median, else up to settings.runs
// (one only when the first took long); the median time and the largest peak.
Figure runRow(const Settings &settings, const QString &row, const QString &file)
{
    // A row for which BenchRows::TakesMedian is true runs in one process; the others run
    // settings.runs processes.
    const int runs = BenchRows::TakesMedian(row) ? 1 : settings.runs;
    std::vector<double> times;
    Figure result;
    for (int i = 0; i < runs; ++i) {
        const Figure figure = runRowProcess(settings, row, file);
        // The first failure or time-out is returned as it is, and the times already taken are
        // dropped.
        if (!figure.ran || figure.timedOut)
            return figure;
        times.push_back(figure.seconds);
        // The largest peak over the processes is reported, not a median.
        result.peakKiB = std::max(result.peakKiB, figure.peakKiB);
        result.setupKiB = std::max(result.setupKiB, figure.setupKiB);
        // The first check is kept unless a later one is not "ok". A non-ok check therefore
        // replaces an earlier one, and an "ok" never replaces anything.
        if (result.check.isEmpty() || figure.check != QLatin1String("ok"))
            result.check = figure.check;
        // A process over 5 s ends the repeats, so a 6 s first run gives a median of that one run.
        if (figure.seconds > kRepeatBelowSeconds)
            break;
    }
    result.ran = true;
    result.seconds = median(times);
    return result;
}

// The peer as a whole process, LC_ALL=C: the median of settings.peerRuns runs.
Figure runPeer(const Settings &settings, const Peer &peer)
{
    Figure figure;
    std::vector<double> times;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The peers run in the C locale, where grep, sed and tr work byte by byte.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    for (int i = 0; i < settings.peerRuns; ++i) {
        QProcess process;
        process.setProcessEnvironment(environment);
        if (!peer.input.isEmpty())
            process.setStandardInputFile(peer.input);
        // The null device is used when the peer's output is not written to a file.
        process.setStandardOutputFile(peer.output.isEmpty() ? QProcess::nullDevice() : peer.output);
        QElapsedTimer timer;
        // The timer starts before the process starts, so a peer's time includes its process
        // start-up, as a row process's does not.
        timer.start();
        process.start(peer.program, peer.arguments);
        // A false return means either that the limit passed or that the program never started. The
        // state after the wait tells the two apart.
        if (!process.waitForFinished(settings.timeoutSeconds * 1000)) {
            const bool started = process.state() != QProcess::NotRunning;
            process.kill();
            process.waitForFinished(-1);
            if (!started) {
                figure.error = process.errorString();
                return figure;
            }
            figure.ran = figure.timedOut = true;
            figure.seconds = settings.timeoutSeconds;
            return figure;
        }
        // Exit code 1 is accepted because grep -c exits with 1 when nothing matches, which is what
        // the find rows' absent pattern produces.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() > 1) {
            figure.error = peer.program + QStringLiteral(" failed: ")
                           + tail(process.readAllStandardError());
            return figure;
        }
        // Nanoseconds to seconds.
        times.push_back(timer.nsecsElapsed() / 1e9);
        if (times.back() > kRepeatBelowSeconds)
            break;
    }
    // The shared output file is removed once all runs are done, so the next peer starts without
    // it.
    if (!peer.output.isEmpty())
        QFile::remove(peer.output);
    figure.ran = true;
    figure.seconds = median(times);
    return figure;
}

// Picks units and digits by range. 0.0005 gives "0.500 ms", 0.05 gives "50.00 ms", 0.5 gives
// "500.0 ms", 2.345 gives "2.35 s", 12.34 gives "12.3 s". A 120 s time-out shows as "> 120 s".
QString timeText(const Figure &figure)
{
    if (!figure.ran)
        return QStringLiteral("failed");
    if (figure.timedOut)
        return QStringLiteral("> %1 s").arg(figure.seconds, 0, 'f', 0);
    const double s = figure.seconds;
    if (s < 1e-3)
        return QStringLiteral("%1 ms").arg(s * 1e3, 0, 'f', 3);
    if (s < 1)
        return QStringLiteral("%1 ms").arg(s * 1e3, 0, 'f', s < 0.1 ? 2 : 1);
    return QStringLiteral("%1 s").arg(s, 0, 'f', s < 10 ? 2 : 1);
}

// Quillix's time over the peer's: 3.0 s against 0.5 s gives "6.00". Below 10 it shows two
// decimals, below 100 one, and none above. When Quillix timed out its true time is larger, so the
// ratio gets a "> " prefix. A failed run, a timed-out peer or a zero peer time gives "-".
QString ratioText(const Figure &quillix, const Figure &peer)
{
    if (!quillix.ran || !peer.ran || peer.timedOut || peer.seconds <= 0)
        return QStringLiteral("-");
    const double ratio = quillix.seconds / peer.seconds;
    const QString number = QString::number(ratio, 'f', ratio < 10 ? 2 : ratio < 100 ? 1 : 0);
    return quillix.timedOut ? QStringLiteral("> ") + number : number;
}

// Peak 204800 KiB with setup 51200 KiB gives "200 MiB (50)". The setup figure is left out when it
// is 0.
QString memoryText(const Figure &figure)
{
    if (!figure.ran || figure.peakKiB <= 0)
        return QStringLiteral("-");
    QString text = QStringLiteral("%1 MiB").arg(figure.peakKiB / 1024.0, 0, 'f', 0);
    if (figure.setupKiB > 0)
        text += QStringLiteral(" (%1)").arg(figure.setupKiB / 1024.0, 0, 'f', 0);
    return text;
}

QString mib(const QString &path)
{
    // A file that does not exist has size 0 and shows "0.0 MiB".
    return QStringLiteral("%1 MiB").arg(QFileInfo(path).size() / kMiB, 0, 'f', 1);
}

QString lines(qint64 count)
{
    // The English locale puts in group separators: 100000 gives "100,000 lines".
    return QLocale(QLocale::English).toString(count) + QStringLiteral(" lines");
}

// The rows in the order of the table, with their files and peers.
std::vector<Row> tableRows(const Files &f, const QString &out, const QByteArray &pattern)
{
    // Builds a peer that runs a program, with no small file.
    const auto program = [](const QString &label,
                            const QString &name,
                            const QStringList &arguments,
                            const QString &input = {},
                            const QString &output = {}) {
        return Peer{label, name, arguments, input, output, {}};
    };
    // The peer is the same row run on the 1 KB document, which shows how much of the time depends
    // on document size.
    const auto small = [&f] { return Peer{QStringLiteral("1 KB doc"), {}, {}, {}, {}, f.small}; };
    // The peer is the same row on the long-line text broken into 100-character lines, so the table
    // compares one long line with the same bytes in short lines.
    const auto inLines = [&f] {
        return Peer{QStringLiteral("100-char lines"), {}, {}, {}, {}, f.longLines};
    };
    const QString absent = QString::fromLocal8Bit(pattern);
    // Removes each line's CR, turns tabs into <TD>, puts <TR><TD> at the start, then puts the CR
    // back.
    const QString sedTable = QStringLiteral("s/\\r$//;s/\\t/<TD>/g;s/^/<TR><TD>/;s/$/\\r/");
    // Like sedTable, and also fills each empty cell, where two <TD> meet, with the given bytes.
    const QString sedFill = QStringLiteral(
            "s/\\r$//;s/\\t/<TD>/g;s/^/<TR><TD>/;s/<TD><TD>/<TD>\\xc2\\xa0<TD>/g;s/$/\\r/");
    // Table order. The diff rows use cmp on the big document and its copy as their peer, and the
    // recovery rows use a plain read or copy of the bytes.
    std::vector<Row> all = {
            {QStringLiteral("load"),
             QStringLiteral("open + first paint"),
             false,
             f.big,
             program(QStringLiteral("cat >/dev/null"), QStringLiteral("cat"), {f.big})},
            {QStringLiteral("save"),
             QStringLiteral("save (synced)"),
             false,
             f.big,
             program(QStringLiteral("cp + sync"),
                     QStringLiteral("sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("cp -- \"$1\" \"$2\" && sync -- \"$2\" && rm -- \"$2\""),
                      QStringLiteral("sh"),
                      f.big,
                      out})},
            {QStringLiteral("find-case"),
             QStringLiteral("Find Next absent, match case"),
             false,
             f.big,
             program(QStringLiteral("grep -c -F"),
                     QStringLiteral("grep"),
                     {QStringLiteral("-c"),
                      QStringLiteral("-F"),
                      QStringLiteral("--"),
                      absent,
                      f.big})},
            {QStringLiteral("find-nocase"),
             QStringLiteral("Find Next absent, any case"),
             false,
             f.big,
             program(QStringLiteral("grep -ic -F"),
                     QStringLiteral("grep"),
                     {QStringLiteral("-ic"),
                      QStringLiteral("-F"),
                      QStringLiteral("--"),
                      absent,
                      f.big})},
            {QStringLiteral("replace-all"),
             QStringLiteral("Replace all a by bb"),
             false,
             f.big,
             program(QStringLiteral("sed 's/a/bb/g'"),
                     QStringLiteral("sed"),
                     {QStringLiteral("s/a/bb/g"), f.big},
                     {},
                     out)},
            {QStringLiteral("diff-same"),
             QStringLiteral("Difference, identical copies"),
             false,
             f.big,
             program(QStringLiteral("cmp of the copies"),
                     QStringLiteral("cmp"),
                     {f.big, f.bigCopy})},
            {QStringLiteral("diff-eol"),
             QStringLiteral("Difference, CR LF against LF"),
             false,
             f.big,
             program(QStringLiteral("cmp of the copies"),
                     QStringLiteral("cmp"),
                     {f.big, f.bigCopy})},
            {QStringLiteral("wrap"),
             QStringLiteral("Paragraph Wrap, one paragraph"),
             false,
             f.paragraph,
             program(QStringLiteral("tr '\\n' ' '"),
                     QStringLiteral("tr"),
                     {QStringLiteral("\n"), QStringLiteral(" ")},
                     f.paragraph,
                     out)},
            {QStringLiteral("recover"),
             QStringLiteral("recovery after a crash (replay + window)"),
             false,
             f.big,
             program(QStringLiteral("cat >/dev/null"), QStringLiteral("cat"), {f.big})},
            {QStringLiteral("replay"),
             QStringLiteral("recovery replay, 18,000 keys"),
             false,
             f.big,
             program(QStringLiteral("cp of the bytes"),
                     QStringLiteral("sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("cp -- \"$1\" \"$2\" && rm -- \"$2\""),
                      QStringLiteral("sh"),
                      f.big,
                      out})},
            {QStringLiteral("long-open"),
             QStringLiteral("open + paint, long line"),
             false,
             f.longLine,
             inLines()},
            {QStringLiteral("long-idle"),
             QStringLiteral("idle CPU 2 s, long line"),
             false,
             f.longLine,
             inLines()},
            {QStringLiteral("long-key-other"),
             QStringLiteral("key + repaint, by long line"),
             false,
             f.longLine,
             small()},
            {QStringLiteral("long-key-inside"),
             QStringLiteral("key + repaint, in long line"),
             false,
             f.longLine10,
             small()},
            {QStringLiteral("key-after-replace"),
             QStringLiteral("key + repaint, end, after Replace all"),
             false,
             f.big,
             small()},
            {QStringLiteral("key-start"),
             QStringLiteral("key + repaint, start"),
             false,
             f.big,
             small()},
            {QStringLiteral("key-middle"),
             QStringLiteral("key + repaint, middle"),
             false,
             f.big,
             small()},
            {QStringLiteral("key-end"),
             QStringLiteral("key + repaint, end"),
             false,
             f.big,
             small()},
            {QStringLiteral("undo-start"),
             QStringLiteral("undo key + repaint, start"),
             false,
             f.big,
             small()},
            {QStringLiteral("undo-middle"),
             QStringLiteral("undo key + repaint, middle"),
             false,
             f.big,
             small()},
            {QStringLiteral("undo-end"),
             QStringLiteral("undo key + repaint, end"),
             false,
             f.big,
             small()},
            {QStringLiteral("first-key"),
             QStringLiteral("first key after open"),
             false,
             f.big,
             small()},
            {QStringLiteral("fixlf"),
             QStringLiteral("Fix New Line Characters, LF"),
             false,
             f.bigLf,
             program(QStringLiteral("sed 's/$/\\r/'"),
                     QStringLiteral("sed"),
                     {QStringLiteral("s/$/\\r/"), f.bigLf},
                     {},
                     out)},
            {QStringLiteral("upper"),
             QStringLiteral("Upper Case, selection"),
             false,
             f.caseText,
             program(QStringLiteral("tr a-z A-Z"),
                     QStringLiteral("tr"),
                     {QStringLiteral("a-z"), QStringLiteral("A-Z")},
                     f.caseText,
                     out)},
            {QStringLiteral("lower"),
             QStringLiteral("Lower Case, selection"),
             false,
             f.caseText,
             program(QStringLiteral("tr A-Z a-z"),
                     QStringLiteral("tr"),
                     {QStringLiteral("A-Z"), QStringLiteral("a-z")},
                     f.caseText,
                     out)},
            {QStringLiteral("proper"),
             QStringLiteral("Proper Case, selection"),
             false,
             f.caseText,
             program(QStringLiteral("sed \\L\\u per word"),
                     QStringLiteral("sed"),
                     {QStringLiteral("-E"), QStringLiteral("s/[^ \\t\\r]+/\\L\\u&/g"), f.caseText},
                     {},
                     out)},
            {QStringLiteral("list"),
             QStringLiteral("list builder (LI)"),
             true,
             f.lines,
             program(QStringLiteral("sed 's/^/<LI>/'"),
                     QStringLiteral("sed"),
                     {QStringLiteral("s/^/<LI>/"), f.lines},
                     {},
                     out)},
            {QStringLiteral("table"),
             QStringLiteral("table builder (TR)"),
             true,
             f.lines,
             program(QStringLiteral("sed, cells"),
                     QStringLiteral("sed"),
                     {sedTable, f.lines},
                     {},
                     out)},
            {QStringLiteral("altfill"),
             QStringLiteral("table builder + Alt fill"),
             true,
             f.tabbedLines,
             program(QStringLiteral("sed, cells + fill"),
                     QStringLiteral("sed"),
                     {sedFill, f.tabbedLines},
                     {},
                     out)},
    };
    // All rows are returned; runTable applies the --rows filter afterwards.
    return all;
}

int runTable(const Settings &settings, bool quick)
{
    // The documents, the journals and the peers' output all live here. The directory is removed
    // when runTable returns.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary directory: %s\n", qPrintable(dir.errorString()));
        return 1;
    }
    // The row processes end without closing their documents: the recovery journals they
    // leave go with the documents, not into the user's state directory.
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    // Fixed file names inside the temporary directory.
    Files f;
    f.big = dir.filePath(QStringLiteral("big-crlf.html"));
    f.bigLf = dir.filePath(QStringLiteral("big-lf.html"));
    // Difference reads the copy and the LF document beside the big one by these names.
    f.bigCopy = dir.filePath(QStringLiteral("big-crlf-copy.html"));
    f.small = dir.filePath(QStringLiteral("small-1k.html"));
    f.caseText = dir.filePath(QStringLiteral("case.html"));
    f.lines = dir.filePath(QStringLiteral("lines.html"));
    f.tabbedLines = dir.filePath(QStringLiteral("lines-tab.html"));
    f.paragraph = dir.filePath(QStringLiteral("paragraph.txt"));
    f.longLine = dir.filePath(QStringLiteral("long-line.html"));
    f.longLines = dir.filePath(QStringLiteral("long-line-in-lines.html"));
    f.longLine10 = dir.filePath(QStringLiteral("long-line-10.html"));
    // One output path shared by all program peers; runPeer removes it after each peer.
    const QString out = dir.filePath(QStringLiteral("peer-output"));

    std::vector<Row> rows = tableRows(f, out, settings.pattern);
    // main has already checked that every name in settings.only is a known row.
    if (!settings.only.isEmpty()) {
        std::erase_if(rows, [&](const Row &row) { return !settings.only.contains(row.name); });
    }
    // A document is written only when a kept row uses it as its file or as its peer's small file.
    // The diff rows also need the copy and the LF document, which they read beside the big one.
    const auto needs = [&rows, &f](const QString &file) {
        return std::any_of(rows.begin(), rows.end(), [&](const Row &row) {
            const bool difference = row.name.startsWith(QLatin1String("diff-"));
            return row.file == file || row.peer.smallFile == file
                   || (difference && (file == f.bigCopy || file == f.bigLf));
        });
    };
    std::fprintf(stderr, "making the documents in %s\n", qPrintable(dir.path()));
    // For example, 100 MiB gives 104,857,600 bytes; WriteFile stops at the first line end at or
    // past that.
    const qint64 bigBytes = qint64(settings.bigMiB * kMiB);
    // Order matters: the big document is made before its copy, which copies it.
    const std::pair<QString, std::function<QString()>> makers[] = {
            {f.big, [&] { return BigHtml::WriteFile(f.big, bigBytes, BigHtml::CrLf); }},
            {f.bigLf, [&] { return BigHtml::WriteFile(f.bigLf, bigBytes, BigHtml::Lf); }},
            {f.bigCopy,
             [&] {
                 return QFile::copy(f.big, f.bigCopy) ? QString() : QStringLiteral("cannot copy");
             }},
            {f.small, [&] { return BigHtml::WriteFile(f.small, 1024, BigHtml::CrLf); }},
            {f.paragraph,
             [&] { return writeParagraph(f.paragraph, qint64(settings.caseMiB * kMiB)); }},
            {f.longLine,
             [&] { return writeLongLine(f.longLine, qint64(settings.longMiB * kMiB), 0); }},
            {f.longLines,
             [&] { return writeLongLine(f.longLines, qint64(settings.longMiB * kMiB), 100); }},
            {f.longLine10,
             [&] {
                 // The 10 MiB long line never exceeds longMiB: --long-size 4 gives a 4 MiB line
                 // here too.
                 return writeLongLine(
                         f.longLine10, qint64(std::min(settings.longMiB, 10.0) * kMiB), 0);
             }},
            {f.caseText,
             [&] {
                 return BigHtml::WriteFile(
                         f.caseText, qint64(settings.caseMiB * kMiB), BigHtml::CrLf);
             }},
            {f.lines,
             [&] { return BigHtml::WriteLines(f.lines, settings.lines, BigHtml::CrLf, {}); }},
            {f.tabbedLines,
             [&] {
                 return BigHtml::WriteLines(f.tabbedLines, settings.lines, BigHtml::CrLf, "\t");
             }},
    };
    // The first document that cannot be written ends the benchmark with exit code 1.
    for (const auto &[path, make] : makers) {
        if (!needs(path))
            continue;
        const QString error = make();
        if (!error.isEmpty()) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(error));
            return 1;
        }
    }

    // One table line, every column already formatted as text.
    struct Line
    {
        QString command, size, quillix, peerLabel, peer, ratio, memory;
    };
    std::vector<Line> table;
    QStringList notes;
    for (const Row &row : rows) {
        // Line-count rows show both the count and the file size, such as "100,000 lines, 3.1 MiB".
        const QString size = row.inLines
                                     ? lines(settings.lines) + QStringLiteral(", ") + mib(row.file)
                                     : mib(row.file);
        // Progress goes to standard error, so standard output carries only the table. The flush
        // shows the row name before its long run.
        std::fprintf(stderr, "%-12s ...", qPrintable(row.name));
        std::fflush(stderr);
        const Figure quillix = runRow(settings, row.name, row.file);
        const Peer &peer = row.peer;
        // A small-file peer is another row process rather than a program.
        const Figure peerFigure = peer.smallFile.isEmpty()
                                          ? runPeer(settings, peer)
                                          : runRow(settings, row.name, peer.smallFile);
        std::fprintf(stderr,
                     " %s / %s\n",
                     qPrintable(timeText(quillix)),
                     qPrintable(timeText(peerFigure)));
        // The memory column shows Quillix's process only, never the peer's.
        table.push_back({row.command,
                         size,
                         timeText(quillix),
                         peer.label,
                         timeText(peerFigure),
                         ratioText(quillix, peerFigure),
                         memoryText(quillix)});
        // Each figure adds at most one note: its error if it failed, or else a non-ok check from a
        // run that finished.
        for (const Figure *figure : {&quillix, &peerFigure}) {
            if (!figure->error.isEmpty())
                notes.append(row.name + QStringLiteral(": ") + figure->error);
            else if (figure->ran && !figure->timedOut && !figure->check.isEmpty()
                     && figure->check != QLatin1String("ok"))
                notes.append(row.name + QStringLiteral(": check: ") + figure->check);
        }
    }

    // The table header names the build type, the Qt version and the time limit, so tables from
    // different builds can be compared.
    std::printf("Quillix benchmark%s: %s build, Qt %s, %d-second limit per row\n",
                quick ? " (quick)" : "",
                QUILLIX_BENCH_BUILD_TYPE,
                qVersion(),
                settings.timeoutSeconds);
    std::printf("medians: Quillix over %d processes (key, undo and find: %d timings in one), "
                "peers over %d runs with LC_ALL=C\n\n",
                settings.runs,
                settings.samples,
                settings.peerRuns);
    const Line header{QStringLiteral("command"),
                      QStringLiteral("size"),
                      QStringLiteral("Quillix"),
                      QStringLiteral("peer"),
                      QStringLiteral("peer time"),
                      QStringLiteral("ratio"),
                      QStringLiteral("peak memory (before)")};
    // Fixed column widths keep the table aligned as long as no cell is wider than its column.
    const auto print = [](const Line &l) {
        std::printf("| %-28s | %-25s | %10s | %-20s | %10s | %7s | %-20s |\n",
                    qPrintable(l.command),
                    qPrintable(l.size),
                    qPrintable(l.quillix),
                    qPrintable(l.peerLabel),
                    qPrintable(l.peer),
                    qPrintable(l.ratio),
                    qPrintable(l.memory));
    };
    print(header);
    // Each dash run is its column's width plus 2 for the spaces around the cell: 28 + 2 = 30, 25 +
    // 2 = 27, and so on.
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n",
                QByteArray(30, '-').constData(),
                QByteArray(27, '-').constData(),
                QByteArray(12, '-').constData(),
                QByteArray(22, '-').constData(),
                QByteArray(12, '-').constData(),
                QByteArray(9, '-').constData(),
                QByteArray(22, '-').constData());
    for (const Line &line : table)
        print(line);
    // Each note starts on a new line after the table; the final newline ends the last one.
    for (const QString &note : notes)
        std::printf("\nnote: %s", qPrintable(note));
    std::printf("\n");
    // Failed rows show in the table and in the notes; the exit code is 0 either way.
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform lets the benchmark and its row processes run without a display,
    // unless the caller chose a platform. It has to be set before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The same application object serves the table run and the --row child, which runs its row in
    // this process.
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Times Quillix's long commands on generated documents next to "
                           "command-line peers."));
    parser.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("quick"),
                                   QStringLiteral("Smaller documents for a fast check."));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("MiB of the big document (100; quick 10)."),
                                  QStringLiteral("MiB"));
    const QCommandLineOption caseSize(QStringLiteral("case-size"),
                                      QStringLiteral("MiB of the case selection (10; quick 2)."),
                                      QStringLiteral("MiB"));
    const QCommandLineOption longSize(
            QStringLiteral("long-size"),
            QStringLiteral("MiB of the long line of the long-open rows (50; quick 10)."),
            QStringLiteral("MiB"));
    const QCommandLineOption lineCount(
            QStringLiteral("lines"),
            QStringLiteral("Lines for the list and table builders (100000; quick 20000)."),
            QStringLiteral("N"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("Seconds a command may take (120; quick 30)."),
                                     QStringLiteral("S"));
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("Processes per Quillix row (3)."),
                                  QStringLiteral("N"));
    const QCommandLineOption rowsOption(QStringLiteral("rows"),
                                        QStringLiteral("Only these rows, comma-separated: ")
                                                + BenchRows::Names().join(','),
                                        QStringLiteral("LIST"));
    const QCommandLineOption pattern(QStringLiteral("pattern"),
                                     QStringLiteral("The absent text to find."),
                                     QStringLiteral("TEXT"));
    const QCommandLineOption row(QStringLiteral("row"),
                                 QStringLiteral("Run one row on FILE in this process."),
                                 QStringLiteral("NAME"));
    const QCommandLineOption samples(
            QStringLiteral("samples"),
            QStringLiteral("Timings per process for key, undo, find (11)."),
            QStringLiteral("N"));
    parser.addOptions({quick,
                       size,
                       caseSize,
                       longSize,
                       lineCount,
                       timeout,
                       runs,
                       rowsOption,
                       pattern,
                       row,
                       samples});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("With --row only."));
    // Handles --help and unknown options by itself, exiting before the code below.
    parser.process(app);

    // --quick sets its smaller values first, so explicit options win: --quick --size 50 gives a 50
    // MiB big document with a 30-second limit.
    Settings settings;
    if (parser.isSet(quick)) {
        settings.bigMiB = 10;
        settings.caseMiB = 2;
        settings.longMiB = 10;
        settings.lines = 20'000;
        settings.timeoutSeconds = 30;
    }
    // Text that is not a number reads as 0.
    if (parser.isSet(size))
        settings.bigMiB = parser.value(size).toDouble();
    if (parser.isSet(caseSize))
        settings.caseMiB = parser.value(caseSize).toDouble();
    if (parser.isSet(longSize))
        settings.longMiB = parser.value(longSize).toDouble();
    if (parser.isSet(lineCount))
        settings.lines = parser.value(lineCount).toLongLong();
    if (parser.isSet(timeout))
        settings.timeoutSeconds = parser.value(timeout).toInt();
    // Runs and samples are at least 1, so --runs 0 or a non-number gives 1.
    if (parser.isSet(runs))
        settings.runs = std::max(1, parser.value(runs).toInt());
    if (parser.isSet(samples))
        settings.samples = std::max(1, parser.value(samples).toInt());
    if (parser.isSet(pattern))
        settings.pattern = parser.value(pattern).toLocal8Bit();
    if (parser.isSet(rowsOption))
        settings.only = parser.value(rowsOption).split(',', Qt::SkipEmptyParts);

    // Child mode: runs one row on exactly one FILE with the parent's pattern and sample count, and
    // returns that row's exit code. Without a single FILE it exits with 2.
    if (parser.isSet(row)) {
        if (parser.positionalArguments().size() != 1) {
            std::fprintf(stderr, "--row needs one FILE\n");
            return 2;
        }
        return BenchRows::Run({parser.value(row),
                               parser.positionalArguments().first(),
                               settings.pattern,
                               settings.samples});
    }
    // Row names are checked only in table mode. An unknown name ends with exit code 2 and the list
    // of known rows.
    for (const QString &name : settings.only) {
        if (!BenchRows::Names().contains(name)) {
            std::fprintf(stderr,
                         "no row %s; rows: %s\n",
                         qPrintable(name),
                         qPrintable(BenchRows::Names().join(',')));
            return 2;
        }
    }
    // Quick only changes the table's title line here; the sizes were already set above.
    return runTable(settings, parser.isSet(quick));
}
