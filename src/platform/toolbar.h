#pragma once

#include <QIcon>
#include <QToolBar>

// A toolbar whose buttons are found by key. A click reports the button's key. Tooltips are
// plain text: a tip such as "<B> (Ctrl+B)" shows as written.
class Toolbar : public QToolBar
{
    Q_OBJECT

public:
    explicit Toolbar(const QString &name, QWidget *parent = nullptr);

    QAction *AddButton(const QString &key, const QString &toolTip, const QIcon &picture);
    // An empty gap between groups: no picture, no tooltip, no action.
    QAction *AddPlaceholder(const QString &key);
    void AddSeparator();

    // A button on the toolbar; nullptr for unknown keys and for buttons the layout left
    // out.
    QAction *Button(const QString &key) const;
    // The keys of the buttons on the toolbar, in order (separators have none).
    QStringList Keys() const;
    void SetButtonVisible(const QString &key, bool visible);

    // The arrangement of the toolbar as text: the keys of its buttons in order, "|" for a
    // separator, separated by commas. A button not named is left out.
    QString Layout() const;
    // Rearranges the toolbar; a text that names an unknown key, names a key twice or is
    // empty changes nothing and gives false.
    bool RestoreLayout(const QString &layout);

    // Every button made, whether the layout shows it or not, in the designed order.
    QStringList AllKeys() const;
    QAction *KnownButton(const QString &key) const;

    // The customise dialog (also by a double click on the toolbar or its context menu);
    // a change the user confirms is reported by LayoutChanged.
    void Customize();

protected:
    void actionEvent(QActionEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QList<QAction *> m_buttons; // every button made, on the toolbar or not

signals:
    void ButtonClick(const QString &key);
    void LayoutChanged();
};
