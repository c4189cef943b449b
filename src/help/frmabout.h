#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About window: the program's name and version, a notice, and two links that the
// desktop opens (the web site, and the address for problem reports). A link whose
// address the build does not name is not shown.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *frame,
                      const QString &webAddress = WebAddress(),
                      const QString &reportAddress = ReportAddress());

    // The addresses the build names (QUILLIX_WEB_ADDRESS and QUILLIX_REPORT_ADDRESS),
    // empty when it names none: the web site, and the e-mail address for problem reports.
    static QString WebAddress();
    static QString ReportAddress();

    QLabel *Label1;
    QLabel *Label3;
    QLabel *lblAdres[2];
    QPushButton *cmdOK;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lblAdres_Click(int index);
};
