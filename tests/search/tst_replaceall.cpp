#include <QtTest>

class tst_replaceall : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(tst_replaceall)
#include "tst_replaceall.moc"
