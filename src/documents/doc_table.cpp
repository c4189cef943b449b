/*
 * Keeps the table and the windows' Tags in step: Add and Remove write Tags, and IndexOf and Find
 * read them back and check that the entry still holds that window.
 */
#include "doc_table.h"

#include "frmchild.h"

int DocTable::IndexOf(const frmChild *window) const
{
    if (!window)
        return 0;
    bool ok = false;
    const int i = window->Tag().toInt(&ok);
    // A Tag that is out of range, or that names another window's entry, gives 0; for example, Tag
    // 3 with two entries gives 0.
    if (!ok || i < 1 || i > Count() || m_entries[i - 1].Frm != window)
        return 0;
    return i;
}

void DocInfo::SetChanged(bool changed)
{
    Changed = changed ? -1 : 0;
    // Once per change of state, not on every key: the title is drawn again each time.
    if (Frm && Frm->isWindowModified() != changed)
        Frm->setWindowModified(changed);
}

DocInfo *DocTable::Find(const frmChild *window)
{
    const int i = IndexOf(window);
    return i ? &m_entries[i - 1] : nullptr;
}

int DocTable::Add(frmChild *window)
{
    DocInfo entry;
    entry.Frm = window;
    m_entries.append(entry);
    const int n = Count();
    window->SetTag(QString::number(n));
    return n;
}

void DocTable::Remove(int i)
{
    if (i < 1 || i > Count())
        return;
    m_entries.removeAt(i - 1);
    // Removing entry 2 of 4 retags the old entries 3 and 4 as 2 and 3.
    for (int j = i; j <= Count(); ++j) {
        if (frmChild *window = m_entries[j - 1].Frm)
            window->SetTag(QString::number(j));
    }
}
