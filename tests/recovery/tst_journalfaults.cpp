#include <QtTest>

class TestJournalFaults : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(TestJournalFaults)
#include "tst_journalfaults.moc"
