#include "frmheading.h"

#include "frame/frmparent.h"
#include "insert_tag.h"

#include <QKeyEvent>
#include <QPushButton>

frmHeading::frmHeading(frmParent &frame)
    : QDialog(&frame,
              // A title and a close button only: minimising or maximising a modal
              // prompt would hide or swamp the window it belongs to.
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                      | Qt::WindowCloseButtonHint)
    , m_frame(frame)
{
    setWindowTitle(QStringLiteral("Typ level (1...6)"));
    // 1440 x 600 twips, 1200 twips right of and 1500 below the frame's corner.
    setFixedSize(96, 40);
    move(frame.pos() + QPoint(80, 100));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setGeometry(16, 8, 65, 25);
    cmdCancel->setAutoDefault(false);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmHeading::keyPressEvent(QKeyEvent *event)
{
    // Every typed character comes here first.
    const QString text = event->text();
    if (event->key() == Qt::Key_Escape || text.isEmpty()) {
        QDialog::keyPressEvent(event);
        return;
    }
    const QChar c = text.front();
    if (c >= QLatin1Char('1') && c <= QLatin1Char('6')) {
        Module1::InsertTag(m_frame, "H" + QByteArray(1, char(c.unicode())) + "/", {});
        accept();
    } else {
        m_frame.prompts().Beep();
    }
}
