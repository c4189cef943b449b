/*
 * Runs the Find window's search step over the frame's document table. SearchNext starts the All
 * documents walk, then calls searchDocument on Txt1 with find, which encodes the find text for
 * that document and calls the control's Find. A document with no hit is left for the next one
 * through NextDocument, and a hit in another document is brought forward by ShowHitDocument. All
 * progress lives in the public state, so each call goes on where the last stopped.
 */
#include "search_engine.h"

#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"
#include "platform/text_search.h"

#include <QMdiArea>

int SearchQuery::options() const
{
    return (matchCase ? TextEditor::FindMatchCase : 0)
           | (wholeWords ? TextEditor::FindWholeWord : 0);
}

int windowStateCode(const frmChild &window)
{
    if (window.isMinimized())
        return 1;
    return window.isMaximized() ? 2 : 0;
}

void setWindowStateCode(frmChild &window, int state)
{
    switch (state) {
    case 1:
        window.showMinimized();
        break;
    case 2:
        window.showMaximized();
        break;
    default:
        window.showNormal();
        break;
    }
}

SearchEngine::SearchEngine(frmParent &frame)
    : m_frame(frame)
{}

int SearchEngine::DocumentCount() const
{
    return m_frame.module().Docs.Count();
}

frmChild *SearchEngine::WindowOf(int index) const
{
    const DocTable &docs = m_frame.module().Docs;
    // The table is 1-based, and any index outside 1 to Count gives nullptr.
    if (index < 1 || index > docs.Count())
        return nullptr;
    return docs[index].Frm;
}

int SearchEngine::IndexOf(const TextEditor *editor) const
{
    if (!editor)
        return 0;
    const DocTable &docs = m_frame.module().Docs;
    for (int i = 1; i <= docs.Count(); ++i) {
        if (docs[i].Frm && docs[i].Frm->Text1 == editor)
            return i;
    }
    return 0;
}

bool SearchEngine::SelectionIsFindText(const SearchQuery &query) const
{
    if (!state.Txt1)
        return false;
    const std::optional<QByteArray> needle = query.find.bytesFor(*state.Txt1);
    const TextEditor &text = *state.Txt1;
    // Read in place: a selection may be the whole of a large document.
    const QByteArrayView selected = text.RangeView(text.SelStart(),
                                                   text.SelStart() + text.SelLength());
    if (!needle || selected.isEmpty())
        return false;
    // The match must begin at byte 0 and end at the selection's end. With find text ab, a
    // selection ab passes and a selection abc fails on length.
    const TextMatcher matcher(*needle, text.Encoding(), false);
    qsizetype length = 0;
    return matcher.findIn(selected.data(), selected.size(), 0, &length) == 0
           && length == selected.size();
}

qsizetype SearchEngine::find(const SearchQuery &query, qsizetype start, qsizetype end)
{
    // A find text that the document's encoding cannot hold is nowhere in it.
    const std::optional<QByteArray> needle = query.find.bytesFor(*state.Txt1);
    if (!needle)
        return -1;
    return state.Txt1->Find(*needle, start, end, query.options());
}

void SearchEngine::StartWalkIfUnset()
{
    if (state.NextDoc != -1)
        return;
    // Example: with three documents and Txt1 in entry 2, NextDoc is 3 and FirstDoc 2. NextDocument
    // then visits 3, skips 2, visits 1, then finishes. With one document, NextDoc 1 equals
    // FirstDoc and the walk ends at once.
    state.NextDoc = DocumentCount() >= 2 ? DocumentCount() : 1;
    state.FirstDoc = IndexOf(state.Txt1);
}

bool SearchEngine::NextDocument(const SearchQuery &query)
{
    state.StartPos = 0;
    state.Wrapped = 0;
    if (query.scope != SearchScope::AllDocuments)
        return false;
    // Documents may have been closed since the walk began: it never goes beyond the
    // table, and skips entries whose window is gone.
    state.NextDoc = std::min(state.NextDoc, DocumentCount());
    for (;;) {
        // 0 stays put, so later calls keep answering false until NextDoc is set back to -1.
        if (state.NextDoc <= 0) {
            state.NextDoc = 0;
            return false;
        }
        if (state.NextDoc == state.FirstDoc) {
            --state.NextDoc;
            if (state.NextDoc == 0)
                return false;
        }
        frmChild *window = WindowOf(state.NextDoc);
        --state.NextDoc;
        if (!window)
            continue;
        state.Txt1 = window->Text1;
        state.Till = state.Txt1->Length();
        return true;
    }
}

void SearchEngine::ShowHitDocument(const TextEditor *searchedFirst)
{
    if (state.Txt1 == searchedFirst)
        return;
    const int index = IndexOf(state.Txt1);
    if (frmChild *window = WindowOf(index)) {
        m_frame.mdiArea()->setActiveSubWindow(window);
        window->raise();
        state.TopDoc = state.Txt1;
        setWindowStateCode(*window, state.DocWindowState);
    }
}

void SearchEngine::SearchNext(const SearchQuery &query)
{
    StartWalkIfUnset();
    // Kept before any move, so ShowHitDocument can tell whether the hit lies in another document.
    const TextEditor *searchedFirst = state.Txt1;
    // The document being searched was closed: it is finished, and the All documents walk
    // goes on with the next one.
    if (!state.Txt1 && !NextDocument(query))
        return;
    for (;;) {
        TextEditor &text = *state.Txt1;
        const qsizetype hit = searchDocument(
                state,
                query.scope,
                text.SelStart(),
                text.SelStart() + text.SelLength(),
                text.Length(),
                [&](qsizetype start, qsizetype end) { return find(query, start, end); });
        if (hit != -1)
            break;
        // No hit: the document is finished. The loop goes on in the next document, or returns with
        // the region finished.
        if (!NextDocument(query))
            return;
    }
    ShowHitDocument(searchedFirst);
}
