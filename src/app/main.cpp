#include "frame/frmparent.h"
#include "frame/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillix"));
    QApplication::setOrganizationName(QStringLiteral("ZR"));
    frmParent frame;
    Startup::Load(frame);
    return app.exec();
}
