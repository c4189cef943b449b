#include "frmattrib.h"

#include "documents/frmchild.h"
#include "editing/change_case.h"
#include "frame/frmparent.h"
#include "insert_tag.h"
#include "list_items.h"
#include "platform/text_editor.h"
#include "tag_lists.h"

#include <QAbstractListModel>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListView>
#include <QMdiArea>
#include <QPushButton>

namespace {

// The items as the list view shows them. Guidance lines are shown but cannot be chosen.
class ItemsModel : public QAbstractListModel
{
public:
    ItemsModel(const ListItems &items, bool choosable, QObject *parent)
        : QAbstractListModel(parent)
        , m_items(items)
        , m_choosable(choosable)
    {}

    const ListItems &items() const { return m_items; }

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_items.Count());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount({}))
            return {};
        return m_items.Display(index.row());
    }

    Qt::ItemFlags flags(const QModelIndex &) const override
    {
        return m_choosable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
    }

private:
    ListItems m_items;
    bool m_choosable;
};

ListItems guidance(const QString &kind)
{
    return ListItems::FromLines(
            {QStringLiteral("List is empty."),
             QStringLiteral("Select Edit | ")
                     + (kind == QLatin1String("att") ? QStringLiteral("Attributes")
                                                     : QStringLiteral("Tags"))
                     + QStringLiteral(" file"),
             QStringLiteral("and enter the appropriate items.")});
}

} // namespace

frmAttrib::frmAttrib(frmParent &frame)
    // A title and a close button only; as a dialog of the frame it stays in front of it
    // and out of the task bar.
    : QDialog(&frame,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                      | Qt::WindowCloseButtonHint)
    , m_frame(frame)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Select..."));
    // 2880 x 6615 twips at 15 twips a pixel; shown centred on the frame.
    setFixedSize(192, 441);

    lstAttrib = new QListView(this);
    lstAttrib->setGeometry(8, 8, 177, 394);
    lstAttrib->setSelectionMode(QAbstractItemView::SingleSelection);
    lstAttrib->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line per item, so a list of any length is laid out at once.
    lstAttrib->setUniformItemSizes(true);
    lstAttrib->setModel(new ItemsModel(ListItems(), false, lstAttrib));

    cmdInsert = new QPushButton(QStringLiteral("Insert"), this);
    cmdInsert->setGeometry(24, 410, 65, 25);
    cmdInsert->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setGeometry(104, 410, 65, 25);

    connect(cmdInsert, &QPushButton::clicked, this, &frmAttrib::cmdInsert_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstAttrib, &QListView::doubleClicked, this, &frmAttrib::cmdInsert_Click);
    for (QWidget *control : std::initializer_list<QWidget *>{lstAttrib, cmdInsert, cmdCancel})
        control->installEventFilter(this);

    // Insert writes into whichever document is active at that moment; once the last
    // document has closed there is none to write into, and the picker goes too. The check
    // waits until the closing window has left the document table.
    connect(
            frame.mdiArea(),
            &QMdiArea::subWindowActivated,
            this,
            [this] {
                if (m_frame.module().Docs.Count() == 0)
                    close();
            },
            Qt::QueuedConnection);
}

void frmAttrib::ShowForm(frmParent &frame)
{
    const QString kind = frame.module().ListKind;
    const QString path = TagLists::ListPath(frame, kind);
    frmAttrib *open = Find(frame);
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0) {
        // The list asked for has no items to show: the user is to write them. A picker
        // of the other list would only stand in the way.
        if (open)
            open->close();
        Module1::NewListFile(frame);
        return;
    }
    ListItems items;
    QString error;
    if (!ListItems::Read(path, &items, &error)) {
        frame.prompts().MsgBox(QStringLiteral("Can't open file: ") + path + QStringLiteral("\r\r")
                                       + error,
                               Prompts::Exclamation);
        return;
    }
    frmAttrib *picker = open ? open : new frmAttrib(frame);
    picker->Fill(kind, items);
    picker->show();
    picker->raise();
    picker->activateWindow();
    picker->lstAttrib->setFocus();
}

frmAttrib *frmAttrib::Find(frmParent &frame)
{
    // A closed picker is hidden at once and deleted a moment later.
    for (frmAttrib *picker : frame.findChildren<frmAttrib *>(Qt::FindDirectChildrenOnly)) {
        if (!picker->isHidden())
            return picker;
    }
    return nullptr;
}

void frmAttrib::Fill(const QString &kind, const ListItems &items)
{
    m_kind = kind;
    const bool choosable = items.Count() > 0;
    auto *model = new ItemsModel(choosable ? items : guidance(kind), choosable, lstAttrib);
    QAbstractItemModel *oldModel = lstAttrib->model();
    QItemSelectionModel *oldSelection = lstAttrib->selectionModel();
    lstAttrib->setModel(model);
    delete oldSelection;
    delete oldModel;

    const ModuleState &module = m_frame.module();
    const int index = kind == QLatin1String("tag") ? module.TagListIndex : module.AttribListIndex;
    if (choosable && index >= 0 && index < model->rowCount({})) {
        lstAttrib->setCurrentIndex(model->index(index));
        lstAttrib->scrollTo(model->index(index), QAbstractItemView::PositionAtCenter);
    }
}

int frmAttrib::Count() const
{
    return lstAttrib->model()->rowCount();
}

QString frmAttrib::Item(int row) const
{
    return static_cast<const ItemsModel *>(lstAttrib->model())->items().Item(row);
}

int frmAttrib::SelectedRow() const
{
    const QModelIndexList selected = lstAttrib->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
}

void frmAttrib::cmdInsert_Click()
{
    const int row = SelectedRow();
    frmChild *window = m_frame.ActiveDocument();
    if (row < 0 || Item(row).isEmpty() || !window) {
        m_frame.prompts().Beep();
        return;
    }
    TextEditor &Text1 = *window->Text1;
    const std::optional<QByteArray> bytes
            = HtmlText::BytesToInsert(m_frame, Text1, Item(row), QStringLiteral("item"));
    if (!bytes)
        return;
    const QByteArray &item = *bytes;
    ModuleState &module = m_frame.module();
    if (m_kind == QLatin1String("tag")) {
        Module1::InsertTag(m_frame,
                           CaseConversion::Convert(item, CaseConversion::Upper, Text1.Encoding()),
                           {});
        module.TagListIndex = row;
    } else {
        Module1::InsertAttribute(m_frame, item);
        module.AttribListIndex = row;
    }
    close();
    m_frame.activateWindow();
    Text1.SetFocus();
}

bool frmAttrib::takesInsertKey(QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Insert)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // no shortcut (Ctrl+Insert copies in a list view) takes it
        return true;
    }
    cmdInsert_Click();
    return true;
}

bool frmAttrib::eventFilter(QObject *watched, QEvent *event)
{
    return takesInsertKey(event) || QDialog::eventFilter(watched, event);
}

void frmAttrib::keyPressEvent(QKeyEvent *event)
{
    if (!takesInsertKey(event))
        QDialog::keyPressEvent(event);
}
