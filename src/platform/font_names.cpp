#include "font_names.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>

namespace FontNames {

namespace {

// Whether the font the family resolves to gives every character the same width.
bool monospaced(const QString &family)
{
    QFont font(family);
    font.setPixelSize(20);
    const QFontMetricsF metrics(font);
    return metrics.horizontalAdvance(QLatin1Char('i'))
                   == metrics.horizontalAdvance(QLatin1Char('W'))
           && metrics.horizontalAdvance(QLatin1Char('.'))
                      == metrics.horizontalAdvance(QLatin1Char('M'));
}

} // namespace

void InstallSubstitutes()
{
    // Metric-compatible with Arial, so text takes the room it was laid out for.
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arimo"),
                                QStringLiteral("Nimbus Sans"),
                                QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Noto Sans")});
    const QStringList plainSans{QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Noto Sans"),
                                QStringLiteral("Liberation Sans"),
                                QStringLiteral("Nimbus Sans"),
                                QStringLiteral("FreeSans")};
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), plainSans);
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), plainSans);

    // The desktop's monospaced font when it is one (a machine whose font configuration
    // knows no such alias answers with any font at all), then the usual ones.
    QStringList mono;
    const QString desktopMono
            = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    if (!desktopMono.isEmpty() && monospaced(desktopMono))
        mono << desktopMono;
    mono << QStringLiteral("DejaVu Sans Mono") << QStringLiteral("Liberation Mono")
         << QStringLiteral("Noto Sans Mono") << QStringLiteral("Noto Mono")
         << QStringLiteral("Nimbus Mono PS") << QStringLiteral("FreeMono");
    mono.removeDuplicates();
    QFont::insertSubstitutions(QStringLiteral("Terminal"), mono);
}

} // namespace FontNames
