#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>

class frmChild;

// One entry per document window.
struct DocInfo
{
    QPointer<frmChild> Frm;
    // -1: the text changed since the window was made, loaded or saved; 0: not changed.
    std::int16_t Changed = 0;
    // Sets Changed, and the window's title marks the text as changed (a "*" before it, in
    // the window's title bar and, maximised, in the frame's) or not.
    void SetChanged(bool changed);
    QString OldFontName;          // kept by the font toggle
    std::int16_t OldFontSize = 0; // kept by the font toggle
    // 1: loaded from or saved to a file, and the caption is that file's path.
    std::int16_t HasFile = 0;
};

// The document table: entries 1 to n, dense, in the order the windows were made. The
// Tag of the window of entry i is the decimal text of i; every part of the program finds
// a window's entry through it.
class DocTable
{
public:
    int Count() const { return int(m_entries.size()); }

    // Entry i, 1-based.
    DocInfo &operator[](int i) { return m_entries[i - 1]; }
    const DocInfo &operator[](int i) const { return m_entries[i - 1]; }

    // The entry of a window, through its Tag; nullptr when it has none.
    DocInfo *Find(const frmChild *window);
    // The index that the window's Tag names, 0 when it names no entry.
    int IndexOf(const frmChild *window) const;

    // Adds an entry for the window and tags it; returns its index.
    int Add(frmChild *window);
    // Takes entry i out: the later entries move down one place and their windows get
    // new Tags. Captions stay.
    void Remove(int i);

private:
    QList<DocInfo> m_entries;
};
