#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>

// Menu items as the menus of the frame and of the document windows use them.
namespace MenuItems {

// A command item. It stays disabled, its shortcut inactive, until a handler is attached
// with onClick, so a command that is not there yet never swallows its key.
QAction *add(QMenu *menu, const QString &caption, const QKeySequence &shortcut = {});

template<typename Handler>
void onClick(QAction *item, const QObject *context, Handler &&handler)
{
    QObject::connect(item, &QAction::triggered, context, std::forward<Handler>(handler));
    item->setEnabled(true);
}

QAction *addSeparator(QMenu *menu);

// The caption of an item as the program stores and compares it. Shown text doubles an
// "&" after the access key so that an "&" in a file path shows as itself.
QString caption(const QAction *item);
void setCaption(QAction *item, const QString &caption, qsizetype literalFrom = 0);

} // namespace MenuItems
