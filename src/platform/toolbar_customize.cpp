/*
 * Builds a list of a toolbar's entries, lets the user reorder them, and reads the result back as a
 * layout string. The layout's entries come first, checked, in their order; every other known
 * button follows, unchecked. Each item keeps its key under Qt::UserRole, and a separator is an
 * item keyed "|" with no check box. Layout() returns the form that Toolbar::RestoreLayout takes,
 * which Toolbar::Customize applies once the dialog is accepted.
 */
#include "toolbar_customize.h"

#include "toolbar.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSeparator = QStringLiteral("|");

QListWidgetItem *entry(const Toolbar &toolbar, const QString &key, bool shown)
{
    auto *item = new QListWidgetItem;
    item->setData(Qt::UserRole, key);
    // Separators are not checkable, so Layout() keeps every one that stays in the list.
    if (key == kSeparator) {
        item->setText(QStringLiteral("———— separator"));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        return item;
    }
    const QAction *button = toolbar.KnownButton(key);
    const QString tip = button ? button->toolTip() : QString();
    // A button with no tip, such as a placeholder, is listed as "(gap) " followed by its key.
    item->setText(tip.isEmpty() ? QStringLiteral("(gap) ") + key : tip);
    if (button)
        item->setIcon(button->icon());
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

ToolbarCustomize::ToolbarCustomize(const Toolbar &toolbar, QWidget *parent)
    : QDialog(parent)
    , m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Customize Toolbar"));
    // Skipping empty parts keeps an empty layout from giving one item with an empty key.
    const QStringList shown = toolbar.Layout().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &key : shown)
        m_list->addItem(entry(toolbar, key, true));
    // The check against shown keeps a button already listed from appearing a second time.
    for (const QString &key : toolbar.AllKeys()) {
        if (!shown.contains(key))
            m_list->addItem(entry(toolbar, key, false));
    }

    auto *up = new QPushButton(QStringLiteral("Move &Up"), this);
    auto *down = new QPushButton(QStringLiteral("Move &Down"), this);
    auto *addSeparator = new QPushButton(QStringLiteral("Add &Separator"), this);
    auto *remove = new QPushButton(QStringLiteral("&Remove Separator"), this);
    connect(up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move(+1); });
    // The toolbar is captured by reference, so it must outlive the dialog. With no current row
    // (-1), the separator goes to the top.
    connect(addSeparator, &QPushButton::clicked, this, [this, &toolbar] {
        m_list->insertItem(std::max(m_list->currentRow(), 0), entry(toolbar, kSeparator, true));
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        QListWidgetItem *item = m_list->currentItem();
        // Only separators can be deleted; a button is left out by unchecking it.
        if (item && item->data(Qt::UserRole).toString() == kSeparator)
            delete item;
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    for (QPushButton *button : {up, down, addSeparator, remove})
        side->addWidget(button);
    side->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(m_list);
    row->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    resize(420, 420);
}

void ToolbarCustomize::move(int step)
{
    const int row = m_list->currentRow();
    const int to = row + step;
    // For example, moving row 0 up gives to = -1, so nothing moves; no current row does nothing
    // either.
    if (row < 0 || to < 0 || to >= m_list->count())
        return;
    QListWidgetItem *item = m_list->takeItem(row);
    m_list->insertItem(to, item);
    // The moved item stays current, so repeated clicks keep moving the same item.
    m_list->setCurrentRow(to);
}

QString ToolbarCustomize::Layout() const
{
    QStringList keys;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem *item = m_list->item(i);
        const QString key = item->data(Qt::UserRole).toString();
        if (key == kSeparator || item->checkState() == Qt::Checked)
            keys << key;
    }
    return keys.join(QLatin1Char(','));
}
