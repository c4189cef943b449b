#include <QtTest>

class tst_findwindow : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(tst_findwindow)
#include "tst_findwindow.moc"
