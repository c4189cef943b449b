#pragma once

#include <QPointer>

#include <cstdint>

class TextEditor;

// Where a search stands between two calls of the search step. Positions are the
// control's byte positions; StartPos is 1-based, 0 when the region is finished.
struct SearchState
{
    // The document being searched, and the one the search hands back to: the document
    // the search began in, or the last other one a hit was shown in. They become empty
    // when their window closes.
    QPointer<TextEditor> Txt1;
    QPointer<TextEditor> TopDoc;
    // End of the region in Txt1: the first position after it.
    qsizetype Till = 0;
    // Start point of the search in Txt1 (1-based); 0: start afresh at the caret.
    qsizetype StartPos = 0;
    // 1 once the search of Txt1 went on from the beginning of its text.
    std::int16_t Wrapped = 0;
    // All documents: the document-table index of the next document to search (-1: not
    // set yet, 0: none left) and of the document the walk began in.
    int NextDoc = 0;
    int FirstDoc = 0;
    // Window state (0 normal, 1 minimized, 2 maximized) of the active document window
    // when the Find window opened; a document with a hit is shown in it.
    int DocWindowState = 0;
    // The selection of Txt1 is the region chosen with the Selection scope, not a hit.
    bool SelPending = false;
};

enum class SearchScope { ThisDocument, AllDocuments, Selection };
