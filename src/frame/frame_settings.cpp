/*
 * Loads and stores the frame's place, size and state, the end-tag option and the recent-file
 * captions through a SettingsStore, and saves a toolbar's layout when it changes. Places are kept
 * in twips and turned into pixels at the screen's logical resolution, so a stored place follows
 * that resolution. Read starts from the designed place, replaces each part that is stored and
 * valid, then pulls the result onto a screen before applying it. Write stores the place only in
 * the normal state, so a maximized or minimized frame leaves the last normal place.
 */
#include "frame_settings.h"

#include "frame_menus.h"
#include "frmparent.h"
#include "platform/menu_items.h"
#include "platform/settings_store.h"
#include "platform/toolbar.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <optional>

namespace FrameSettings {

namespace {

// Lengths handed to the store's Read for numeric values and for paths.
constexpr int kNumberBuffer = 6;
constexpr int kPathBuffer = 260;

// The frame's designed place and client size, in twips.
constexpr int kDesignedLeft = 915;
constexpr int kDesignedTop = 2205;
constexpr int kDesignedWidth = 8700;
constexpr int kDesignedHeight = 6135;

// The numbers stored under _WindowState.
enum WindowState { Normal = 0, Minimized = 1, Maximized = 2 };

// Empty when the name is missing or its text is not an integer, so the caller keeps its default.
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

// A stored place that no screen shows whole (one left by a larger or since removed
// screen, or a hand-edited value) is brought onto the screen that shows the most of it,
// the frame's own when none shows any: its size cut to that screen's work area, then
// moved inside it.
QRect onScreen(const QRect &place, const QScreen &fallback)
{
    // The screen whose work area shows the largest part of the place; a place wholly inside any
    // one work area is returned unchanged at once.
    const QScreen *best = nullptr;
    qint64 bestShown = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        if (area.contains(place))
            return place;
        const QRect shown = area.intersected(place);
        // The area is computed in 64 bits so that a large overlap cannot overflow int.
        const qint64 size = qint64(shown.width()) * shown.height();
        if (size > bestShown) {
            bestShown = size;
            best = screen;
        }
    }
    const QRect area = (best ? best : &fallback)->availableGeometry();
    // An empty work area leaves no room to fit into, so the place stays as it was.
    if (area.isEmpty())
        return place;
    // Keeps the top-left and cuts each side to the area's, e.g. a 2000 by 1200 place on a 1920 by
    // 1040 area becomes 1920 by 1040.
    QRect fitted(place.topLeft(), place.size().boundedTo(area.size()));
    // QRect's right() is left() + width() - 1, so the largest left that keeps the whole width
    // inside is right() - width + 1; an area from 0 to 1919 with a width of 800 allows a left of
    // at most 1120.
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() - fitted.height() + 1));
    return fitted;
}

} // namespace

// Sync is called right away, because this runs whenever a toolbar's layout changes and not only at
// shutdown.
void SaveToolbarLayout(const Toolbar &toolbar)
{
    SettingsStore store(QString::fromLatin1(kKeyPath));
    store.Write(toolbar.objectName(), toolbar.Layout());
    store.Sync();
}

// Rounds to the nearest pixel: at 96 dpi, 8700 twips give 8700 * 96 / 1440 = 580 pixels.
int pixelsFromTwips(int twips, double dotsPerInch)
{
    return int(std::lround(twips * dotsPerInch / 1440.0));
}

// The inverse of pixelsFromTwips: at 96 dpi, 580 pixels give 8700 twips.
int twipsFromPixels(int pixels, double dotsPerInch)
{
    return int(std::lround(pixels * 1440.0 / dotsPerInch));
}

QString Read(frmParent &frame, const SettingsStore &store)
{
    // The designed place at this screen's resolution is the default that every missing value
    // keeps.
    const QScreen *screen = frame.screen();
    const double dpiX = screen->logicalDotsPerInchX();
    const double dpiY = screen->logicalDotsPerInchY();
    QRect place(
            QPoint(pixelsFromTwips(kDesignedLeft, dpiX), pixelsFromTwips(kDesignedTop, dpiY)),
            QSize(pixelsFromTwips(kDesignedWidth, dpiX), pixelsFromTwips(kDesignedHeight, dpiY)));
    // A height or width of no pixel or less counts as missing.
    if (const auto height = readNumber(store, QStringLiteral("_Height"));
        height && pixelsFromTwips(*height, dpiY) > 0)
        place.setHeight(pixelsFromTwips(*height, dpiY));
    if (const auto left = readNumber(store, QStringLiteral("_Left")))
        place.moveLeft(pixelsFromTwips(*left, dpiX));
    if (const auto top = readNumber(store, QStringLiteral("_Top")))
        place.moveTop(pixelsFromTwips(*top, dpiY));
    if (const auto width = readNumber(store, QStringLiteral("_Width"));
        width && pixelsFromTwips(*width, dpiX) > 0)
        place.setWidth(pixelsFromTwips(*width, dpiX));
    // Fitting comes after all four values are read, so the size and the position are checked
    // against the screens together.
    place = onScreen(place, *screen);
    frame.resize(place.size());
    frame.move(place.topLeft());
    // A missing state or Maximized opens the frame maximized; any other value, Minimized too,
    // opens it in the normal state.
    const auto state = readNumber(store, QStringLiteral("_WindowState"));
    frame.setWindowState(!state || *state == Maximized ? Qt::WindowMaximized : Qt::WindowNoState);
    if (const auto endTags = readNumber(store, QStringLiteral("_Endtag")))
        frame.module().IncludeEndTags = std::int16_t(*endTags);
    // The TC path is only returned to the caller; a missing one gives an empty string.
    const QString iniPath = store.Read(QStringLiteral("TC"), kPathBuffer).value_or(QString());

    const RecentFiles::Items &items = frame.menus->mnuFileRecent;
    // Captions fill items 1 to 9 in order and stop at the first missing or empty one, so a gap
    // hides every later entry.
    for (int n = 1; n <= 9; ++n) {
        const auto caption = store.Read(QStringLiteral("RecentFile%1").arg(n), kPathBuffer);
        if (!caption || caption->isEmpty())
            break;
        MenuItems::setCaption(items[n], *caption, 3);
        items[n]->setVisible(true);
    }
    // Item 0 takes the visibility of item 1.
    items[0]->setVisible(items[1]->isVisible());
    return iniPath;
}

void Write(frmParent &frame, SettingsStore &store)
{
    const RecentFiles::Items &items = frame.menus->mnuFileRecent;
    // Only the first RecentCount entries are written, at most nine; any later entries in the store
    // are left as they are.
    for (int n = 1; n <= frame.module().RecentCount && n <= 9; ++n)
        store.Write(QStringLiteral("RecentFile%1").arg(n), MenuItems::caption(items[n]));

    const Qt::WindowStates states = frame.windowState();
    const bool minimized = states & Qt::WindowMinimized;
    // Full screen counts as maximized here.
    const bool maximized = states & (Qt::WindowMaximized | Qt::WindowFullScreen);
    // A frame closed maximized or minimized leaves the stored normal place untouched for the next
    // start.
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
    // A minimized frame writes 1, which Read then opens in the normal state.
    store.Write(QStringLiteral("_WindowState"),
                QString::number(minimized   ? Minimized
                                : maximized ? Maximized
                                            : Normal));
    // Any nonzero end-tag option is written as -1.
    store.Write(QStringLiteral("_Endtag"),
                QString::number(frame.module().IncludeEndTags != 0 ? -1 : 0));
    store.Sync();
}

} // namespace FrameSettings
