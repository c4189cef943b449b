#include "toolbar.h"

#include <QPixmap>

Toolbar::Toolbar(const QString &name, QWidget *parent)
    : QToolBar(name, parent)
{
    setObjectName(name);
    setIconSize(QSize(16, 16));
    setFloatable(false);
    connect(this, &QToolBar::actionTriggered, this, [this](QAction *action) {
        if (!action->objectName().isEmpty())
            emit ButtonClick(action->objectName());
    });
}

QAction *Toolbar::AddButton(const QString &key, const QString &toolTip, const QIcon &picture)
{
    QAction *action = addAction(picture, toolTip);
    action->setObjectName(key);
    action->setToolTip(toolTip);
    return action;
}

QAction *Toolbar::AddPlaceholder(const QString &key)
{
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    QAction *action = addAction(QIcon(blank), QString());
    action->setObjectName(key);
    action->setEnabled(false);
    return action;
}

void Toolbar::AddSeparator()
{
    addSeparator();
}

QAction *Toolbar::Button(const QString &key) const
{
    for (QAction *action : actions()) {
        if (action->objectName() == key)
            return action;
    }
    return nullptr;
}

QStringList Toolbar::Keys() const
{
    QStringList keys;
    for (const QAction *action : actions()) {
        if (!action->objectName().isEmpty())
            keys << action->objectName();
    }
    return keys;
}

void Toolbar::SetButtonVisible(const QString &key, bool visible)
{
    if (QAction *action = Button(key))
        action->setVisible(visible);
}
