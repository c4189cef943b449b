#pragma once

#include <QDialog>

class ListItems;
class QListView;
class QPushButton;
class frmParent;

// The picker of the tag and attribute lists: a small modeless window offering the items
// of one list. Insert (the default button, a double click on an item, or the Insert key
// anywhere in the window with any modifier) writes the selected item into the active
// document, a tag by InsertTag and an attribute by InsertAttribute, remembers its index
// for the next time and closes the window. Cancel (Esc) closes it and writes nothing.
// The document written to is the one active when Insert runs, so closing the document the
// picker was opened on leaves it writing into the next; closing the last one closes it.
class frmAttrib : public QDialog
{
    Q_OBJECT

public:
    explicit frmAttrib(frmParent &frame);

    // Opens the picker for the list that ListKind names. When that list file is missing,
    // empty or no regular file, a new list file is started instead (NewListFile) and no
    // picker shows. A picker that is open already takes the list asked for, read anew,
    // and comes to the front: there is never more than one.
    static void ShowForm(frmParent &frame);
    // The frame's open picker, or nullptr.
    static frmAttrib *Find(frmParent &frame);

    // Shows these items of the list of that kind ("tag" or "att") and selects the one
    // last inserted from that list; when that index is beyond the list, none. A list
    // without items shows three lines of guidance that cannot be chosen.
    void Fill(const QString &kind, const ListItems &items);

    // The kind of list shown: what Insert writes and which index it remembers.
    QString Kind() const { return m_kind; }
    int Count() const;
    // The item of a row, exactly as the file has it.
    QString Item(int row) const;
    // The selected row, or -1.
    int SelectedRow() const;

    QListView *lstAttrib;
    QPushButton *cmdInsert;
    QPushButton *cmdCancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void cmdInsert_Click();
    // Takes the Insert key, whatever the modifiers, before any control does.
    bool takesInsertKey(QEvent *event);

    frmParent &m_frame;
    QString m_kind;
};
