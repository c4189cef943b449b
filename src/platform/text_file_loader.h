#pragma once

#include "encoding.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <memory>

class QsciScintillaBase;

// Reads a plain-text file into a new editor document, off-screen: the document is filled
// through a hidden view of its own, so nothing shown changes until the whole file has been
// read and found to fit. A file the editor could not hold is refused before it is built:
// its size and the free memory are checked before reading. Lines of any length are taken;
// the first one long enough to make typing in it slow is named (longLine()).
class TextFileLoader
{
    Q_DECLARE_TR_FUNCTIONS(TextFileLoader)

public:
    // The largest file a document takes. QScintilla's Qt layer hands positions over as
    // int, so a document stays below 2 GiB.
    static constexpr qint64 kMaxFileSize = 0x7FFFFFFF;
    // The length of a line, its line end not counted, from which typing in it is slow.
    // Every character of a line is measured whenever the line is laid out again: when it
    // is first shown and after every key typed in it, which on a line this long takes
    // more than a second.
    static constexpr qint64 kLongLine = 4 << 20;
    // The memory the system can still give without swapping (MemAvailable), in bytes;
    // -1 when unknown.
    static qint64 AvailableMemory();
    // About the memory a document of size bytes takes when it is made: the text, a style
    // byte for each byte of it, its line index and the first layout.
    static qint64 MemoryFor(qint64 size);

    // The room for edits, in bytes, that a document of a file of size bytes gets beyond
    // its text when it is read.
    static qint64 editingRoom(qint64 size);

    TextFileLoader();
    ~TextFileLoader();
    TextFileLoader(const TextFileLoader &) = delete;
    TextFileLoader &operator=(const TextFileLoader &) = delete;

    // Reads the file. False when it cannot be read or does not fit; errorString() says
    // why.
    bool Load(const QString &path);
    QString errorString() const { return m_error; }
    // The number (from 1) of the first line longer than kLongLine; 0 when none is.
    qint64 longLine() const { return m_longLine; }
    // UTF-8 when the bytes are valid UTF-8, Windows-1252 otherwise.
    TextEncoding encoding() const { return m_encoding; }
    // The filled document (a Scintilla document pointer) with one reference, which
    // passes to the caller; null when nothing was loaded.
    void *takeDocument();

private:
    bool fail(const QString &why);

    // The hidden view that holds the document while it is filled.
    std::unique_ptr<QsciScintillaBase> m_filler;
    TextEncoding m_encoding = TextEncoding::Utf8;
    QString m_error;
    qint64 m_longLine = 0;
};
