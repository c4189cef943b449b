#include "frmabout.h"

#include "platform/pictures.h"
#include "program_info.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace {

// The window's size as it is designed (4440 x 3360 twips), at the screen's usual 15 twips
// a pixel; larger when its texts need more room.
constexpr QSize kDesignedSize(4440 / 15, 3360 / 15);

// A font of the design, its size as designed on a desktop whose font is 10 points or
// smaller, and grown with a larger desktop font, so that the name stays the largest text.
QFont labelFont(const QString &family, double points, bool bold, bool underline)
{
    QFont f(family);
    f.setPointSizeF(points * std::max(1.0, QApplication::font().pointSizeF() / 10));
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

frmAbout::frmAbout(QWidget *frame, const QString &webAddress, const QString &reportAddress)
    : QDialog(frame,
              // A title and a close button only: minimising or maximising a modal
              // prompt would hide or swamp the window it belongs to.
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                      | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("About Quillix"));
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, palette().color(QPalette::Inactive, QPalette::Window));
    setPalette(background);

    auto *Image1 = new QLabel(this);
    Image1->setPixmap(Pictures::programIcon().pixmap(32, 32));

    Label1 = new QLabel(QStringLiteral("Quillix version " QUILLIX_VERSION), this);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(labelFont(QStringLiteral("Arial"), 12, true, false));

    // The links are drawn in the palette's link colour, so they read on a dark desktop
    // as on a light one. A link without an address stays hidden.
    const QString addresses[2]
            = {webAddress,
               reportAddress.isEmpty() ? QString() : QStringLiteral("mailto:") + reportAddress};
    for (int i = 0; i < 2; ++i) {
        lblAdres[i] = new QLabel(addresses[i], this);
        lblAdres[i]->setCursor(Qt::PointingHandCursor);
        lblAdres[i]->setForegroundRole(QPalette::Link);
        lblAdres[i]->setVisible(!addresses[i].isEmpty());
        lblAdres[i]->installEventFilter(this);
    }
    lblAdres[0]->setAlignment(Qt::AlignCenter);
    lblAdres[0]->setFont(labelFont(QStringLiteral("MS Sans Serif"), 9.75, true, true));
    lblAdres[1]->setFont(labelFont(QStringLiteral("Arial"), 9, false, true));

    auto *notice = new QLabel(QStringLiteral("A text and HTML editor that keeps every byte.\n"
                                             "Free to use and to pass on."),
                              this);
    notice->setAlignment(Qt::AlignCenter);

    Label3 = new QLabel(QStringLiteral("Please report bugs to:"), this);
    Label3->setFont(labelFont(QStringLiteral("Arial"), 9, false, false));
    Label3->setVisible(!reportAddress.isEmpty());

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // The design's places, top to bottom, in layouts that give each text the room it needs
    // in any font: the icon beside the name and the web site, the notice between two
    // rules, the report address, and the button.
    auto *heading = new QVBoxLayout;
    heading->addWidget(Label1);
    heading->addWidget(lblAdres[0]);
    auto *top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(heading, 1);
    auto *report = new QHBoxLayout;
    report->addWidget(Label3);
    report->addWidget(lblAdres[1]);
    report->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addStretch();
    auto *window = new QVBoxLayout(this);
    window->addLayout(top);
    window->addWidget(rule(this));
    window->addWidget(notice, 1);
    window->addWidget(rule(this));
    window->addLayout(report);
    window->addLayout(buttons);

    resize(kDesignedSize.expandedTo(sizeHint()));
}

QString frmAbout::WebAddress()
{
    return QStringLiteral(QUILLIX_WEB_ADDRESS);
}

QString frmAbout::ReportAddress()
{
    return QStringLiteral(QUILLIX_REPORT_ADDRESS);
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
