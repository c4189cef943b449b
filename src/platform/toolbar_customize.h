#pragma once

#include <QDialog>

class QListWidget;
class Toolbar;

// The toolbar's own customise dialog: which buttons the toolbar shows, in which order,
// and where separators stand.
class ToolbarCustomize : public QDialog
{
    Q_OBJECT

public:
    ToolbarCustomize(const Toolbar &toolbar, QWidget *parent);

    // The arrangement chosen, in the form of Toolbar::Layout().
    QString Layout() const;

private:
    void move(int step);

    QListWidget *m_list;
};
