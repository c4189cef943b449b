/*
 * Keeps each menu item's caption in its data, apart from its shown text, so captions compare as
 * stored while the shown text escapes "&".
 */
#include "menu_items.h"

namespace MenuItems {

QAction *add(QMenu *menu, const QString &caption, const QKeySequence &shortcut)
{
    QAction *item = menu->addAction(caption);
    item->setData(caption);
    item->setEnabled(false);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    return item;
}

QAction *addSeparator(QMenu *menu)
{
    QAction *item = menu->addSeparator();
    item->setData(QStringLiteral("-"));
    return item;
}

QString caption(const QAction *item)
{
    return item->data().toString();
}

void setCaption(QAction *item, const QString &caption, qsizetype literalFrom)
{
    item->setData(caption);
    // With literalFrom 3, "&1 a&b" shows as "&1 a&&b": only the part from index 3 has its "&"
    // doubled.
    QString literal = caption.mid(literalFrom);
    literal.replace(QLatin1Char('&'), QLatin1String("&&"));
    item->setText(caption.left(literalFrom) + literal);
}

} // namespace MenuItems
