#include "frame/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sanitizer/lsan_interface.h>

// What the hand-off server holds for its connections, checked by LeakSanitizer (this
// executable is linked with it): memory that nothing refers to any more is a leak.
class tst_HandoffLeaks : public QObject
{
    Q_OBJECT

private slots:
    void connectionPendingAtExit();
};

void tst_HandoffLeaks::connectionPendingAtExit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    {
        SingleInstance server;
        QVERIFY(server.Listen());
        QLocalSocket client;
        client.connectToServer(SingleInstance::ServerName());
        QVERIFY(client.waitForConnected(5000));
        // Half a header: the server waits for the rest when it goes.
        client.write("QLXHA");
        QVERIFY(client.waitForBytesWritten(5000));
        QTRY_COMPARE(server.findChildren<QLocalSocket *>().size(), 1);
        QTest::qWait(100);
    }
    QCOMPARE(__lsan_do_recoverable_leak_check(), 0);
}

QTEST_GUILESS_MAIN(tst_HandoffLeaks)

#include "tst_handoff_leaks.moc"
