#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About window: the program's name and version, a notice, and two links that the
// desktop opens (the web site, and the address for problem reports).
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *frame);

    static QString webAddress();
    static QString reportAddress();

    QLabel *Label1;
    QLabel *Label3;
    QLabel *lblAdres[2];
    QPushButton *cmdOK;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lblAdres_Click(int index);
};
