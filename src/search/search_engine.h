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
