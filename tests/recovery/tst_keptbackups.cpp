#include <QtTest>

class TestKeptBackups : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(TestKeptBackups)
#include "tst_keptbackups.moc"
