#pragma once

#include "search_state.h"
#include "search_text.h"

class TextEditor;
class frmChild;
class frmParent;

// What one search step looks for: read from the Find window's boxes and options.
struct SearchQuery
{
    SearchText find;
    bool matchCase = false;
    bool wholeWords = false;
    SearchScope scope = SearchScope::ThisDocument;

    // The options of the control's Find: 4 for match case, 2 for whole words.
    int options() const;
};

// The search step's rule within one document, shared by the search step and Replace all:
// the first pass runs from the end of the selection to the end of the text (to the start
// point once wrapped), and a hit counts only when it begins before Till; then, except in
// the Selection scope, one pass from the beginning up to the start point. find(start, end)
// is the control's Find, or Replace all's over the text it has not written back yet.
// Returns the hit, or -1 when the document is finished (StartPos and Wrapped are then 0).
template<typename Find>
qsizetype searchDocument(SearchState &state,
                         SearchScope scope,
                         qsizetype selStart,
                         qsizetype selEnd,
                         qsizetype length,
                         Find &&find)
{
    if (state.StartPos == 0)
        state.StartPos = selStart + 1;
    const qsizetype end = state.Wrapped == 1 ? state.StartPos - 1 : length;
    qsizetype hit = find(selEnd, end);
    if (hit >= state.Till)
        hit = -1; // a hit counts only when it begins inside the region
    if (hit == -1 && scope != SearchScope::Selection && state.Wrapped == 0) {
        hit = find(0, state.StartPos - 1);
        state.Wrapped = 1;
    }
    if (hit == -1) {
        state.StartPos = 0;
        state.Wrapped = 0;
    }
    return hit;
}

// The search step of the Find window over the document table: it finds the next hit of
// the find text in the region and leaves it selected, walking on to the next document
// in the All documents scope, or finishes the region (StartPos 0). Every comparison of
// text is the control's Find.
class SearchEngine
{
public:
    explicit SearchEngine(frmParent &frame);

    SearchState state;

    void SearchNext(const SearchQuery &query);

    // ---- the pieces of SearchNext that Replace all shares ----
    // The first step of a run: the All documents walk starts from Txt1's document.
    void StartWalkIfUnset();
    // The document of Txt1 is finished (StartPos and Wrapped go to 0): moves Txt1 to
    // the next document of the All documents walk; false when the region is finished.
    bool NextDocument(const SearchQuery &query);
    // A hit in another document than `searchedFirst`: its window comes to the front in
    // the remembered window state and it becomes TopDoc.
    void ShowHitDocument(const TextEditor *searchedFirst);

    // Whether the selection of Txt1 is the find text, letter case ignored: the current
    // hit that Replace replaces.
    bool SelectionIsFindText(const SearchQuery &query) const;

    // The document-table index of a control's window, 0 when it has none (closed).
    int IndexOf(const TextEditor *editor) const;
    // Number of open documents.
    int DocumentCount() const;
    frmChild *WindowOf(int index) const;

private:
    qsizetype find(const SearchQuery &query, qsizetype start, qsizetype end);

    frmParent &m_frame;
};

// Window states as the search remembers them: 0 normal, 1 minimized, 2 maximized.
int windowStateCode(const frmChild &window);
void setWindowStateCode(frmChild &window, int state);
