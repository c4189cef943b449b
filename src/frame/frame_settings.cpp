#include "frame_settings.h"

#include "frame_menus.h"
#include "frmparent.h"
#include "platform/menu_items.h"
#include "platform/settings_store.h"
#include "platform/toolbar.h"

#include <QAction>
#include <QScreen>

#include <cmath>
#include <optional>

namespace FrameSettings {

namespace {

constexpr int kNumberBuffer = 6;
constexpr int kPathBuffer = 260;

// The frame's designed place and client size, in twips.
constexpr int kDesignedLeft = 915;
constexpr int kDesignedTop = 2205;
constexpr int kDesignedWidth = 8700;
constexpr int kDesignedHeight = 6135;

enum WindowState { Normal = 0, Minimized = 1, Maximized = 2 };

std::optional<int> readNumber(const SettingsStore &store, const QString &name)
{
    const auto text = store.Read(name, kNumberBuffer);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = text->toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString measure(int twips)
{
    return QString::number(twips).left(5); // a five-character value
}

} // namespace

void SaveToolbarLayout(const Toolbar &toolbar)
{
    SettingsStore store(QString::fromLatin1(kKeyPath));
    store.Write(toolbar.objectName(), toolbar.Layout());
    store.Sync();
}

int pixelsFromTwips(int twips, double dotsPerInch)
{
    return int(std::lround(twips * dotsPerInch / 1440.0));
}

int twipsFromPixels(int pixels, double dotsPerInch)
{
    return int(std::lround(pixels * 1440.0 / dotsPerInch));
}

QString Read(frmParent &frame, const SettingsStore &store)
{
    const QScreen *screen = frame.screen();
    const double dpiX = screen->logicalDotsPerInchX();
    const double dpiY = screen->logicalDotsPerInchY();
    QRect place(
            QPoint(pixelsFromTwips(kDesignedLeft, dpiX), pixelsFromTwips(kDesignedTop, dpiY)),
            QSize(pixelsFromTwips(kDesignedWidth, dpiX), pixelsFromTwips(kDesignedHeight, dpiY)));
    if (const auto height = readNumber(store, QStringLiteral("_Height")))
        place.setHeight(pixelsFromTwips(*height, dpiY));
    if (const auto left = readNumber(store, QStringLiteral("_Left")))
        place.moveLeft(pixelsFromTwips(*left, dpiX));
    if (const auto top = readNumber(store, QStringLiteral("_Top")))
        place.moveTop(pixelsFromTwips(*top, dpiY));
    if (const auto width = readNumber(store, QStringLiteral("_Width")))
        place.setWidth(pixelsFromTwips(*width, dpiX));
    frame.resize(place.size().expandedTo(QSize(1, 1)));
    frame.move(place.topLeft());
    const auto state = readNumber(store, QStringLiteral("_WindowState"));
    frame.setWindowState(!state || *state == Maximized ? Qt::WindowMaximized : Qt::WindowNoState);
    if (const auto endTags = readNumber(store, QStringLiteral("_Endtag")))
        frame.module().IncludeEndTags = std::int16_t(*endTags);
    const QString iniPath = store.Read(QStringLiteral("TC"), kPathBuffer).value_or(QString());

    const RecentFiles::Items &items = frame.menus->mnuFileRecent;
    for (int n = 1; n <= 9; ++n) {
        const auto caption = store.Read(QStringLiteral("RecentFile%1").arg(n), kPathBuffer);
        if (!caption || caption->isEmpty())
            break;
        MenuItems::setCaption(items[n], *caption, 3);
        items[n]->setVisible(true);
    }
    items[0]->setVisible(items[1]->isVisible());
    return iniPath;
}

void Write(frmParent &frame, SettingsStore &store)
{
    const RecentFiles::Items &items = frame.menus->mnuFileRecent;
    for (int n = 1; n <= frame.module().RecentCount && n <= 9; ++n)
        store.Write(QStringLiteral("RecentFile%1").arg(n), MenuItems::caption(items[n]));

    const Qt::WindowStates states = frame.windowState();
    const bool minimized = states & Qt::WindowMinimized;
    const bool maximized = states & (Qt::WindowMaximized | Qt::WindowFullScreen);
    if (!minimized && !maximized) {
        const QScreen *screen = frame.screen();
        const double dpiX = screen->logicalDotsPerInchX();
        const double dpiY = screen->logicalDotsPerInchY();
        const QRect place(frame.pos(), frame.size());
        store.Write(QStringLiteral("_Height"), measure(twipsFromPixels(place.height(), dpiY)));
        store.Write(QStringLiteral("_Left"), measure(twipsFromPixels(place.left(), dpiX)));
        store.Write(QStringLiteral("_Top"), measure(twipsFromPixels(place.top(), dpiY)));
        store.Write(QStringLiteral("_Width"), measure(twipsFromPixels(place.width(), dpiX)));
    }
    store.Write(QStringLiteral("_WindowState"),
                QString::number(minimized   ? Minimized
                                : maximized ? Maximized
                                            : Normal));
    store.Write(QStringLiteral("_Endtag"),
                QString::number(frame.module().IncludeEndTags != 0 ? -1 : 0));
    store.Sync();
}

} // namespace FrameSettings
