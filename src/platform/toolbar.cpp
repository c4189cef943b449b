#include "toolbar.h"

#include "accessible_roles.h"
#include "toolbar_customize.h"

#include <QActionEvent>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>
#include <QToolTip>

Toolbar::Toolbar(const QString &name, QWidget *parent)
    : QToolBar(name, parent)
{
    setObjectName(name);
    setIconSize(QSize(16, 16));
    setFloatable(false);
    // The button that shows the buttons a narrow toolbar cannot hold has no text of its
    // own to be read by.
    if (auto *more = findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("More buttons"));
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
    // The button is read by its tip as written; its own text would drop a "...".
    action->setIconText(toolTip);
    m_buttons << action;
    return action;
}

QAction *Toolbar::AddPlaceholder(const QString &key)
{
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    auto *action = new QAction(QIcon(blank), QString(), this);
    action->setObjectName(key);
    action->setEnabled(false);
    AccessibleRoles::MarkGap(action);
    addAction(action);
    m_buttons << action;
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

QAction *Toolbar::KnownButton(const QString &key) const
{
    for (QAction *action : m_buttons) {
        if (action->objectName() == key)
            return action;
    }
    return nullptr;
}

QString Toolbar::Layout() const
{
    QStringList entries;
    for (const QAction *action : actions())
        entries << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    return entries.join(QLatin1Char(','));
}

bool Toolbar::RestoreLayout(const QString &layout)
{
    const QStringList entries = layout.split(QLatin1Char(','));
    QList<QAction *> buttons;
    for (const QString &entry : entries) {
        if (entry == QLatin1String("|")) {
            buttons << nullptr;
            continue;
        }
        QAction *button = KnownButton(entry);
        if (!button || buttons.contains(button))
            return false;
        buttons << button;
    }
    if (layout.isEmpty())
        return false;
    for (QAction *action : actions()) {
        QWidget *shown = widgetForAction(action);
        // The toolbar hides the action's button and deletes it only when the event loop
        // next runs; until then the old button still answers every trigger of its action
        // and would report each click a second time beside the new one. Cut it off now.
        removeAction(action);
        if (auto *button = qobject_cast<QToolButton *>(shown)) {
            button->removeAction(action);
            button->disconnect(this);
        }
        if (action->isSeparator())
            delete action;
    }
    for (QAction *button : buttons) {
        if (button)
            addAction(button);
        else
            addSeparator();
    }
    return true;
}

QStringList Toolbar::AllKeys() const
{
    QStringList keys;
    for (const QAction *button : m_buttons)
        keys << button->objectName();
    return keys;
}

void Toolbar::Customize()
{
    ToolbarCustomize dialog(*this, window());
    if (dialog.exec() != QDialog::Accepted || dialog.Layout() == Layout())
        return;
    if (RestoreLayout(dialog.Layout()))
        emit LayoutChanged();
}

void Toolbar::actionEvent(QActionEvent *event)
{
    QToolBar::actionEvent(event);
    // Each button the toolbar makes for an action shows its tip through this toolbar.
    if (event->type() == QEvent::ActionAdded) {
        if (QWidget *button = widgetForAction(event->action()))
            button->installEventFilter(this);
    }
}

bool Toolbar::eventFilter(QObject *watched, QEvent *event)
{
    // Qt takes a tip that looks like markup for rich text, and would show "<UL>" as an
    // empty list and "<B> (Ctrl+B)" as a bold " (Ctrl+B)". The tip goes as escaped text,
    // held on one line: the tip window wraps rich text, and makes a tip of more than
    // about 20 characters narrower than its text ("(Ctrl+period/" above "del)").
    if (event->type() == QEvent::ToolTip) {
        auto *button = qobject_cast<QToolButton *>(watched);
        const QAction *action = button ? button->defaultAction() : nullptr;
        if (action) {
            const QString tip = action->toolTip();
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                                   QStringLiteral("<p style=\"white-space:pre\">%1</p>")
                                           .arg(tip.toHtmlEscaped()),
                                   button);
            return true;
        }
    }
    return QToolBar::eventFilter(watched, event);
}

void Toolbar::mouseDoubleClickEvent(QMouseEvent *event)
{
    QToolBar::mouseDoubleClickEvent(event);
    Customize();
}

void Toolbar::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Customize..."), this, &Toolbar::Customize);
    menu.exec(event->globalPos());
}

void Toolbar::SetButtonVisible(const QString &key, bool visible)
{
    if (QAction *action = Button(key))
        action->setVisible(visible);
}
