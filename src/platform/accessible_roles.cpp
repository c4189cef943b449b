/*
 * Gives assistive tools another reading of two kinds of marked actions: the toolbar button of a
 * gap action becomes a separator, and a display action on a menu bar becomes read-only static
 * text. Marking sets a property on the action and installs, once, a factory that Qt consults when
 * it builds an accessible interface; the factory picks by class name and that property.
 * DisplayAccessible looks up its menu bar on each call, so it follows the action wherever it is
 * shown. MarkDisplay also turns each change of the action into a NameChanged event.
 */
#include "accessible_roles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QMenuBar>
#include <QPointer>
#include <QToolButton>
#include <QWindow>

namespace AccessibleRoles {

namespace {

// The factory reads these back with toBool, so an action that never got the property counts as
// unmarked.
constexpr char kGap[] = "quillixGap";
constexpr char kDisplay[] = "quillixDisplay";

// A display on a menu bar, for assistive tools: a piece of read-only text in the bar.
class DisplayAccessible : public QAccessibleInterface
{
public:
    explicit DisplayAccessible(QAction *action)
        : m_action(action)
    {}

    bool isValid() const override { return !m_action.isNull(); }
    QObject *object() const override { return m_action; }
    QWindow *window() const override
    {
        const QMenuBar *owner = bar();
        return owner ? owner->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(bar());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !m_action)
            return {};
        QString shown = m_action->text();
        qsizetype start = 0;
        while (start < shown.size()
               && (shown.at(start) == QLatin1Char('|') || shown.at(start).isSpace()))
            ++start;
        return shown.mid(start);
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        const QMenuBar *owner = bar();
        if (!owner)
            return {};
        // actionGeometry is in the bar's own coordinates; assistive tools take screen coordinates,
        // hence the mapping.
        const QRect place = owner->actionGeometry(m_action);
        return QRect(owner->mapToGlobal(place.topLeft()), place.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        const QMenuBar *owner = bar();
        if (!owner || !owner->isVisible() || !m_action->isVisible()
            || text(QAccessible::Name).isEmpty())
            state.invisible = true;
        return state;
    }

private:
    // The menu bar that shows the action now; a document window's displays move from
    // bar to bar with its menus.
    QMenuBar *bar() const
    {
        if (!m_action)
            return nullptr;
        // The first menu bar among the objects showing the action wins; none gives nullptr, and
        // with it no window, parent or rect.
        for (QObject *shownIn : m_action->associatedObjects()) {
            if (auto *owner = qobject_cast<QMenuBar *>(shownIn))
                return owner;
        }
        return nullptr;
    }

    QPointer<QAction> m_action;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QToolButton")) {
        // The class name was checked, so the cast follows it; a button without a default action
        // keeps its usual interface.
        const QAction *action = static_cast<QToolButton *>(object)->defaultAction();
        if (action && action->property(kGap).toBool())
            return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Separator);
    } else if (className == QLatin1String("QAction")) {
        auto *action = static_cast<QAction *>(object);
        if (action->property(kDisplay).toBool())
            return new DisplayAccessible(action);
    }
    // nullptr leaves the object to the other factories and Qt's own interfaces.
    return nullptr;
}

// Installed after the application's own factory of widget interfaces, so that it is asked
// first.
void install()
{
    // A function-local static runs its initialiser once, however many actions are marked.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

void MarkGap(QAction *action)
{
    install();
    action->setProperty(kGap, true);
}

void MarkDisplay(QAction *action)
{
    install();
    action->setProperty(kDisplay, true);
    // The action is the connection's context, so the connection goes with it; no event is sent
    // while no assistive tool is listening.
    QObject::connect(action, &QAction::changed, action, [action] {
        if (!QAccessible::isActive())
            return;
        QAccessibleEvent event(action, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    });
}

} // namespace AccessibleRoles
