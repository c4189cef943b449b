#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One row of the benchmark, run in a process of its own so that its peak memory and its
// heap are its own: a shown frame opens the file through the program's own open command,
// then the row's command runs as the menu or toolbar runs it.
//
// The process talks to the driver on its standard output: "ready <peak KiB>" once it is
// set up (the command's time limit starts then), and at the end
// "result <seconds> <peak KiB> <check>", where check is "ok" or what looked wrong.
namespace BenchRows {

struct Request
{
    QString row;
    QString file;
    QByteArray pattern; // for find
    int samples = 11;   // timings whose median is taken, for the rows that can repeat
};

// The rows a process can run.
QStringList Names();
// Whether the row repeats its command inside one process and reports the median.
bool TakesMedian(const QString &row);

// Runs the row in this process; returns the exit code.
int Run(const Request &request);

} // namespace BenchRows
