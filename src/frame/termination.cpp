/*
 * Turns SIGTERM, SIGINT and SIGHUP into the Requested signal on the event loop. The handler writes
 * one byte into a socket pair, and a socket notifier on the other end reads it and emits
 * Requested. The constructor opens the pair and installs the handlers, keeping each previous
 * action. The destructor restores those actions and closes the pair.
 */
#include "termination.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler may only write to a descriptor; the event loop reads the other end.
int g_signalPipe[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[3];
bool g_handled[3] = {};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

} // namespace

Termination::Termination(QObject *parent)
    : QObject(parent)
{
    // While a pair is open, a further instance installs nothing and keeps m_notifier null, so its
    // destructor undoes nothing.
    if (g_signalPipe[0] >= 0
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(g_signalPipe[1], &byte, 1);
        emit Requested();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls that the signal interrupts resume rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        // A signal the starter chose to ignore (nohup) stays ignored.
        ::sigaction(kSignals[i], nullptr, &g_previous[i]);
        g_handled[i] = g_previous[i].sa_handler != SIG_IGN;
        if (g_handled[i])
            ::sigaction(kSignals[i], &action, nullptr);
    }
}

Termination::~Termination()
{
    if (!m_notifier)
        return;
    for (int i = 0; i < 3; ++i) {
        if (g_handled[i])
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    // Back to -1 so that a later instance passes the check above and opens a new pair.
    g_signalPipe[0] = g_signalPipe[1] = -1;
}
