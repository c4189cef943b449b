// Times loading a big file into TextEditor and searching it for an absent text, next to
// grep over the same file, and reports peak memory.
//
// usage: quillix_bench FILE [PATTERN]

#include "platform/text_editor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

// An odd run count gives the median a single middle value: with 5 runs, index 5 / 2 = 2 is the
// third of the sorted times.
constexpr int kRuns = 5;
constexpr double kMiB = 1024.0 * 1024.0;
// Passed to grep as LC_ALL so that it matches plain bytes in the C locale whatever the user's
// locale is, and printed with the results.
const char kGrepLocale[] = "C";

double seconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// Median of kRuns timings of action, in seconds.
double medianSeconds(const std::function<void()> &action)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        action();
        times.push_back(seconds(timer));
    }
    // Sorting puts the middle timing at index size / 2, so one slow run, such as the first one on
    // a cold cache, does not move the result.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is a high-water mark for the whole process, so it never drops, and a later reading
    // includes everything before it.
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// Runs grep with args and returns its output (the match count), or an empty string.
QByteArray runGrep(const QStringList &args)
{
    QProcess grep;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only LC_ALL is changed on a copy of this process's environment; grep inherits everything
    // else.
    env.insert("LC_ALL", kGrepLocale);
    grep.setProcessEnvironment(env);
    grep.start("grep", args);
    // Waits without a timeout. If grep cannot start or it crashes, the result is empty and the
    // report prints "?". A run with no matches still exits normally and prints "0".
    if (!grep.waitForFinished(-1) || grep.exitStatus() != QProcess::NormalExit)
        return {};
    return grep.readAllStandardOutput().trimmed();
}

} // namespace

int main(int argc, char *argv[])
{
    // Uses the offscreen platform unless the caller chose one, so the benchmark can run without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: quillix_bench FILE [PATTERN]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QByteArray pattern = argc > 2 ? QByteArray(argv[2]) : QByteArray("quillix-absent-text");
    const double fileMiB = QFileInfo(path).size() / kMiB;
    // Taken before the editor exists, so the report can compare it with the peak after loading and
    // searching.
    const double baseMiB = peakMemoryMiB();

    TextEditor editor;
    QString error;
    QElapsedTimer timer;
    timer.start();
    // The load is timed once and is not a median: reloading would measure a warm second load.
    if (!editor.LoadFile(path, TextEditor::LoadPlainText, &error)) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], qPrintable(error));
        return 1;
    }
    const double loadSeconds = seconds(timer);

    qsizetype found = -1;
    // Every run writes into found through std::max, so found stays -1 only if no run matched; any
    // hit triggers the note at the end.
    auto find = [&](int options) {
        return medianSeconds(
                [&] { found = std::max(found, editor.Find(pattern, 0, -1, options)); });
    };
    const double findCase = find(TextEditor::FindMatchCase);
    // Option 0 drops FindMatchCase, which the report labels as ignoring case.
    const double findNoCase = find(0);

    QByteArray grepCount;
    auto grep = [&](const QStringList &flags) {
        // "--" ends grep's options, so a pattern that starts with '-' is searched for and not read
        // as a flag.
        const QStringList args = flags + QStringList{"--", QString::fromLocal8Bit(pattern), path};
        return medianSeconds([&] { grepCount = runGrep(args); });
    };
    const double grepCase = grep({"-c", "-F"});
    // Each grep call overwrites grepCount, so the case-sensitive count is saved here before the
    // second call replaces it.
    const QByteArray grepCaseCount = grepCount;
    const double grepNoCase = grep({"-ic", "-F"});
    const double peakMiB = peakMemoryMiB();

    std::printf("file     %s (%.1f MiB, %lld bytes in editor, %s)\n",
                argv[1],
                fileMiB,
                static_cast<long long>(editor.Length()),
                editor.Encoding() == TextEncoding::Utf8 ? "UTF-8" : "Windows-1252");
    std::printf("pattern  \"%s\"  (Find result %lld; grep counts %s / %s, LC_ALL=%s)\n\n",
                pattern.constData(),
                static_cast<long long>(found),
                grepCaseCount.isEmpty() ? "?" : grepCaseCount.constData(),
                grepCount.isEmpty() ? "?" : grepCount.constData(),
                kGrepLocale);
    std::printf("%-22s %10s %10s %12s\n", "step", "seconds", "MiB/s", "Find/grep");
    std::printf("%-22s %10.3f %10.1f\n", "LoadFile", loadSeconds, fileMiB / loadSeconds);
    // Adds the Find/grep column only when ratioTo is positive. For example, Find at 0.20 s against
    // grep at 0.05 s prints 4.00. The grep rows pass 0 and leave the column blank.
    auto row = [&](const char *name, double s, double ratioTo) {
        std::printf("%-22s %10.4f %10.1f", name, s, fileMiB / s);
        if (ratioTo > 0)
            std::printf(" %12.2f", s / ratioTo);
        std::printf("\n");
    };
    row("Find match case", findCase, grepCase);
    row("Find ignore case", findNoCase, grepNoCase);
    row("grep -c -F", grepCase, 0);
    row("grep -ic -F", grepNoCase, 0);
    std::printf("\n(Find and grep: median of %d runs)\n", kRuns);
    // Dividing by the file size shows the overhead; a 300 MiB peak for a 100 MiB file prints 3.00
    // x.
    std::printf("peak memory  %.1f MiB (%.2f x file size; %.1f MiB before loading)\n",
                peakMiB,
                peakMiB / fileMiB,
                baseMiB);
    if (found >= 0)
        std::printf("note: the pattern occurs in the file, so Find stopped at its first match\n");
    return 0;
}
