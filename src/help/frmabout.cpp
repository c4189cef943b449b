#include "frmabout.h"

#include "platform/pictures.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

// Places in twips, as the window is designed, at the screen's usual 15 twips a pixel.
QRect twips(int left, int top, int width, int height)
{
    return {left / 15, top / 15, width / 15, height / 15};
}

QFont labelFont(const QString &family, double points, bool bold, bool underline)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

QFrame *rule(QWidget *parent, int top)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(twips(120, top, 4225, 30));
    return line;
}

} // namespace

frmAbout::frmAbout(QWidget *frame)
    : QDialog(frame,
              // A title and a close button only: minimising or maximising a modal
              // prompt would hide or swamp the window it belongs to.
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                      | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("About Quillix"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(twips(0, 0, 4440, 3360).size());
    setSizeGripEnabled(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, palette().color(QPalette::Inactive, QPalette::Window));
    setPalette(background);

    auto *Image1 = new QLabel(this);
    Image1->setPixmap(Pictures::programIcon().pixmap(32, 32));
    Image1->setGeometry(twips(180, 120, 480, 480));

    Label1 = new QLabel(QStringLiteral("Quillix version 2.10"), this);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(labelFont(QStringLiteral("Arial"), 12, true, false));
    Label1->setGeometry(twips(720, 60, 3615, 255));

    for (int i = 0; i < 2; ++i) {
        lblAdres[i] = new QLabel(i == 0 ? webAddress() : reportAddress(), this);
        lblAdres[i]->setCursor(Qt::PointingHandCursor);
        QPalette blue = lblAdres[i]->palette();
        blue.setColor(QPalette::WindowText, Qt::blue);
        lblAdres[i]->setPalette(blue);
        lblAdres[i]->installEventFilter(this);
    }
    lblAdres[0]->setAlignment(Qt::AlignCenter);
    lblAdres[0]->setFont(labelFont(QStringLiteral("MS Sans Serif"), 9.75, true, true));
    lblAdres[0]->setGeometry(twips(720, 840, 3615, 255));
    lblAdres[1]->setFont(labelFont(QStringLiteral("Arial"), 9, false, true));
    lblAdres[1]->setGeometry(twips(2130, 2400, 2220, 255));

    rule(this, 1320);
    rule(this, 2280);
    auto *notice = new QLabel(QStringLiteral("A text and HTML editor that keeps every byte.\n"
                                             "Free to use and to pass on."),
                              this);
    notice->setAlignment(Qt::AlignCenter);
    notice->setGeometry(twips(120, 1380, 4225, 840));

    Label3 = new QLabel(QStringLiteral("Please report bugs to:"), this);
    Label3->setFont(labelFont(QStringLiteral("Arial"), 9, false, false));
    Label3->setGeometry(twips(240, 2400, 1980, 255));

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setGeometry(twips(1680, 2880, 975, 375));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

QString frmAbout::webAddress()
{
    return QStringLiteral("https://quillix.example.org");
}

QString frmAbout::reportAddress()
{
    return QStringLiteral("mailto:bugs@example.org");
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 2; ++i) {
            if (watched == lblAdres[i])
                lblAdres_Click(i);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAbout::lblAdres_Click(int index)
{
    // What the desktop makes of it is its own business.
    QDesktopServices::openUrl(QUrl(lblAdres[index]->text()));
}
