#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// The items of a tag or attribute list file, one item per line. A line ends at CR LF or
// at a CR alone; a line feed that follows no CR belongs to the item. The end of the file
// ends the last line, so a file that ends with a line break has no empty item after it.
// An empty line is an empty item. Items stay exactly as they stand: nothing is trimmed,
// sorted or removed.
//
// The text is held once, with the bounds of each item, so a list of many thousands of
// items costs little more than its file.
class ListItems
{
public:
    // Items longer than this are cut short on screen (the item itself stays whole).
    static constexpr qsizetype kMaxDisplayLength = 300;

    ListItems() = default;

    // The items of a list file's bytes. Bytes that are valid UTF-8 are read as UTF-8,
    // others as Windows-1252, one character per byte, as documents are. A UTF-8 byte
    // order mark at the start marks the encoding and is no part of the first item.
    static ListItems FromBytes(QByteArrayView bytes);
    // One item per string.
    static ListItems FromLines(const QStringList &lines);
    // The items of the whole file. False, with the reason in *error, when the file cannot
    // be read, when this computer's memory cannot hold it, or when it holds more items
    // than a list view can show; no item is ever cut short.
    static bool Read(const QString &path, ListItems *items, QString *error);

    qsizetype Count() const { return m_starts.size(); }
    QString Item(qsizetype i) const;
    // The item as one line on screen: control characters as their pictures (a line feed
    // within the item as U+240A), and a long item cut short with an ellipsis.
    QString Display(qsizetype i) const;

private:
    QString m_text;
    QList<qsizetype> m_starts;
    QList<qsizetype> m_ends;
};
