#pragma once

#include <QIcon>
#include <QToolBar>

// A toolbar whose buttons are found by key. A click reports the button's key.
class Toolbar : public QToolBar
{
    Q_OBJECT

public:
    explicit Toolbar(const QString &name, QWidget *parent = nullptr);

    QAction *AddButton(const QString &key, const QString &toolTip, const QIcon &picture);
    // An empty gap between groups: no picture, no tooltip, no action.
    QAction *AddPlaceholder(const QString &key);
    void AddSeparator();

    QAction *Button(const QString &key) const;
    // The keys of all buttons, in order (separators have none).
    QStringList Keys() const;
    void SetButtonVisible(const QString &key, bool visible);

signals:
    void ButtonClick(const QString &key);
};
