#include "replace_all.h"

#include "documents/frmchild.h"
#include "platform/busy_mode.h"
#include "platform/text_editor.h"
#include "platform/text_search.h"

namespace {

// Pending new text is written to the control when it has grown this large.
constexpr qsizetype kFlushBytes = 1 << 20;

enum class Outcome { Finished, Stopped };

// Replace all over one document. The control's text is left alone while a stretch of
// it is worked on: the document's current text is the control's text with the bytes
// [m_from, m_to) replaced by m_out, and the search goes on in the control's bytes
// after m_to. Positions below are in the current text unless named real.
class DocumentRun
{
public:
    DocumentRun(SearchEngine &engine,
                const SearchQuery &query,
                const SearchText &replacement,
                BusyMode &busy,
                const std::function<bool()> &stillShown)
        : m_engine(engine)
        , m_state(engine.state)
        , m_doc(*engine.state.Txt1)
        , m_query(query)
        , m_needle(query.find.bytesFor(m_doc))
        , m_replacement(replacement.bytesFor(m_doc).value_or(QByteArray()))
        , m_matcher(m_needle.value_or(QByteArray()), m_doc.Encoding(), query.matchCase)
        , m_busy(busy)
        , m_stillShown(stillShown)
        , m_anchor(m_doc.SelStart())
        , m_caret(m_doc.SelStart() + m_doc.SelLength())
    {}

    // Replaces hits until the document is finished or the run is stopped; the current
    // selection is replaced first when `replaceSelection` is set and it is not empty.
    // `previous` is the document the search came from (nullptr in the first one).
    Outcome run(bool replaceSelection, const TextEditor *previous)
    {
        m_doc.BeginUndoAction();
        const Outcome outcome = replaceAll(replaceSelection, previous);
        flush();
        m_doc.SetSelection(m_anchor, m_caret);
        m_doc.EndUndoAction();
        return outcome;
    }

    qint64 replacements() const { return m_count; }

private:
    Outcome replaceAll(bool replaceSelection, const TextEditor *previous)
    {
        if (replaceSelection && m_caret > m_anchor)
            replaceSelected();
        for (bool first = true;; first = false) {
            if (!searchNext())
                return Outcome::Finished;
            if (first && previous)
                m_engine.ShowHitDocument(previous);
            if (m_busy.EventsDue()) {
                // The text and the selection are made whole before anything else runs.
                flush();
                m_doc.SetSelection(m_anchor, m_caret);
                m_busy.ProcessEvents();
                if (!m_stillShown())
                    return Outcome::Stopped;
            }
            replaceSelected();
        }
    }

    // The search step within this document: true with the next hit selected, false
    // when the document is finished.
    bool searchNext()
    {
        return searchDocument(m_state,
                              m_query.scope,
                              m_anchor,
                              m_caret,
                              length(),
                              [this](qsizetype start, qsizetype end) { return find(start, end); })
               != -1;
    }

    // The control's Find over the current text from start to end: the position of the
    // first hit, selected, or -1 with the selection left as it is. A search that goes back
    // before the end of the stretch being worked on (the pass from the beginning) writes
    // the stretch first.
    qsizetype find(qsizetype start, qsizetype end)
    {
        if (end < 0 || end > length())
            end = length();
        start = std::max<qsizetype>(start, 0);
        if (!m_needle || start > end)
            return -1;
        if (m_pending && start < m_from + m_out.size())
            flush();
        const qsizetype shift = this->shift();
        const QByteArrayView hay = m_doc.RangeView(start - shift, end - shift);
        for (qsizetype from = 0;;) {
            qsizetype matchLength = 0;
            const qsizetype at = m_matcher.findIn(hay.data(), hay.size(), from, &matchLength);
            if (at < 0)
                return -1;
            const qsizetype pos = start + at;
            if (!m_query.wholeWords || (!splitsWordAt(pos) && !splitsWordAt(pos + matchLength))) {
                // A hit that begins with the LF of a CR LF is selected from the CR.
                const bool inLineBreak = pos > 0 && byteAt(pos) == '\n' && byteAt(pos - 1) == '\r';
                m_anchor = inLineBreak ? pos - 1 : pos;
                m_caret = pos + matchLength;
                return pos;
            }
            from = at + 1;
        }
    }

    // Replaces the selection by the replacement; the caret ends after it.
    void replaceSelected()
    {
        if (!m_pending) {
            m_from = m_to = m_anchor;
            m_out.clear();
            m_pending = true;
        }
        const qsizetype cursor = m_from + m_out.size();
        if (m_anchor < cursor) {
            // The CR before a hit at an LF lies just before the stretch's end: it leaves
            // the new text, or the stretch takes in the control's CR before it.
            const qsizetype back = cursor - m_anchor;
            const qsizetype fromOut = std::min<qsizetype>(back, m_out.size());
            m_out.chop(fromOut);
            m_from -= back - fromOut;
        } else {
            appendReal(m_to, m_to + (m_anchor - cursor));
        }
        // The control's bytes after the stretch that the selection covers.
        m_to += m_caret - cursor;
        m_out.append(m_replacement);
        const qsizetype change = m_replacement.size() - (m_caret - m_anchor);
        m_state.Till += change;
        if (m_state.Wrapped == 1)
            m_state.StartPos += change;
        m_anchor = m_caret = m_from + m_out.size();
        ++m_count;
        if (m_out.size() >= kFlushBytes)
            flush();
    }

    void appendReal(qsizetype from, qsizetype to)
    {
        while (from < to) {
            const QByteArrayView run = m_doc.RunAt(from, to);
            m_out.append(run);
            from += run.size();
        }
    }

    // Writes the stretch's new text into the control.
    void flush()
    {
        if (!m_pending)
            return;
        m_grown += m_out.size() - (m_to - m_from);
        m_passed += m_to - m_from;
        if (!m_roomReserved && m_passed >= kFlushBytes) {
            // The rest of the text will likely grow about as the part passed so far did;
            // a quarter more covers a rest with more hits.
            m_roomReserved = true;
            const double rate = double(m_grown) / double(m_passed);
            if (rate > 0)
                m_doc.ReserveRoom(m_out.size() + kFlushBytes
                                  + qsizetype(1.25 * rate * double(m_doc.Length() - m_to)));
        }
        m_doc.ReplaceRange(m_from, m_to, m_out);
        m_pending = false;
        m_out.clear();
    }

    qsizetype shift() const { return m_pending ? m_out.size() - (m_to - m_from) : 0; }
    qsizetype length() const { return m_doc.Length() + shift(); }

    uchar byteAt(qsizetype pos) const
    {
        if (!m_pending || pos < m_from)
            return m_doc.CharAt(pos);
        if (pos < m_from + m_out.size())
            return uchar(m_out[pos - m_from]);
        return m_doc.CharAt(pos - shift());
    }

    bool splitsWordAt(qsizetype pos) const
    {
        const qsizetype from = std::max<qsizetype>(0, pos - kWordContext);
        const qsizetype to = std::min(length(), pos + kWordContext);
        uchar window[2 * kWordContext];
        for (qsizetype i = from; i < to; ++i)
            window[i - from] = byteAt(i);
        return splitsWord(window, to - from, pos - from, m_doc.Encoding());
    }

    SearchEngine &m_engine;
    SearchState &m_state;
    TextEditor &m_doc;
    const SearchQuery &m_query;
    const std::optional<QByteArray> m_needle;
    const QByteArray m_replacement;
    const TextMatcher m_matcher;
    BusyMode &m_busy;
    const std::function<bool()> &m_stillShown;

    // The selection: from m_anchor to m_caret.
    qsizetype m_anchor;
    qsizetype m_caret;

    bool m_pending = false;
    bool m_roomReserved = false;
    qsizetype m_passed = 0; // bytes of the control's text replaced so far
    qsizetype m_grown = 0;  // by how much the text grew in them
    qsizetype m_from = 0;   // real start of the stretch
    qsizetype m_to = 0;     // real end of the bytes replaced so far
    QByteArray m_out;
    qint64 m_count = 0;
};

} // namespace

namespace ReplaceAll {

qint64 Run(SearchEngine &engine,
           const SearchQuery &query,
           const SearchText &replacement,
           BusyMode &busy,
           const std::function<bool()> &stillShown)
{
    qint64 count = 0;
    if (!engine.state.Txt1)
        return count;
    engine.StartWalkIfUnset();
    const TextEditor *previous = nullptr;
    for (;;) {
        DocumentRun document(engine, query, replacement, busy, stillShown);
        const Outcome outcome = document.run(!previous, previous);
        count += document.replacements();
        if (outcome == Outcome::Stopped)
            return count;
        previous = engine.state.Txt1;
        if (!engine.NextDocument(query))
            return count;
    }
}

bool replacementFits(SearchEngine &engine, const SearchQuery &query, const SearchText &replacement)
{
    const auto fits = [&](const TextEditor *editor) {
        return !editor || replacement.bytesFor(*editor).has_value();
    };
    if (query.scope != SearchScope::AllDocuments)
        return fits(engine.state.Txt1);
    for (int i = 1; i <= engine.DocumentCount(); ++i) {
        if (const frmChild *window = engine.WindowOf(i); window && !fits(window->Text1))
            return false;
    }
    return true;
}

} // namespace ReplaceAll
