#include "paragraph_wrap.h"

#include "documents/busy.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/busy_mode.h"
#include "platform/text_editor.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ParagraphWrap {

namespace {

using Stage = Pace::Stage;

bool isLetter(uchar byte, char lower)
{
    return (byte | 0x20) == uchar(lower);
}

// The wrap of one paragraph. Positions are those of the text as the editor holds it at
// the moment; joins worked out but not yet written (see writeJoins) lie before every
// position the work still looks at, so those stay valid until the joins are written.
class Wrapper
{
public:
    Wrapper(TextEditor &editor, Pace &pace, qsizetype readBytes, qsizetype writeBytes)
        : m_editor(editor)
        , m_pace(pace)
        , m_block(std::max<qsizetype>(readBytes, 1))
        , m_writeBytes(writeBytes)
    {}

    void run();

private:
    // ---- reading ----
    // Lets events through when they are due; false when the search for the start is to stop.
    bool pause();
    // The bytes from..to in one piece; byteAt reads from it while it is valid.
    const char *fetch(qsizetype from, qsizetype to);
    void dropView() { m_viewFrom = m_viewTo = 0; }
    bool inView(qsizetype from, qsizetype to) const
    {
        return from >= m_viewFrom && to <= m_viewTo && from < to;
    }
    // The byte at pos, 0 outside the text.
    uchar byteAt(qsizetype pos) const
    {
        return inView(pos, pos + 1) ? uchar(m_view[pos - m_viewFrom]) : m_editor.CharAt(pos);
    }
    // The first or last position of c in from..to, or -1 (also when stopped).
    qsizetype firstOf(char c, qsizetype from, qsizetype to);
    qsizetype lastOf(char c, qsizetype from, qsizetype to);
    // Calls found(position) for each c in from..to in turn until it returns true; returns
    // that position, or -1. found reads with byteAt only.
    template<typename Found>
    qsizetype scan(char c, qsizetype from, qsizetype to, Found found);

    // ---- editing ----
    void edit(qsizetype from, qsizetype to, QByteArrayView text);
    // Puts the tag from t to e on a line of its own (a line feed follows it); returns the
    // position where the text after the tag's line begins.
    qsizetype isolateTag(qsizetype t, qsizetype e);

    // ---- the stages ----
    // The paragraph's start, or -1 when Esc stopped the search.
    qsizetype findStart(qsizetype caret);
    // "<P>", or "<P" and a space, at pos.
    bool opensParagraphTag(qsizetype pos) const
    {
        const uchar after = byteAt(pos + 2);
        return isLetter(byteAt(pos + 1), 'p') && (after == ' ' || after == '>');
    }
    void findEnd(qsizetype start);
    void boundByTag(qsizetype start);
    void joinLines(qsizetype start);
    // Whether the line break at q stays: the line before it ends in its last "<BR",
    // closed directly before the break.
    bool breakStays(qsizetype q);
    void replaceBreak(qsizetype q, qsizetype after);
    // Copies the text from..to to the joins not yet written.
    void appendText(qsizetype from, qsizetype to);
    // Writes the joins worked out so far as one edit; returns how much the text shrank,
    // which moves every position after them.
    qsizetype writeJoins();

    TextEditor &m_editor;
    Pace &m_pace;
    const qsizetype m_block;
    const qsizetype m_writeBytes;
    Stage m_stage = Stage::FindingStart;
    bool m_stopped = false;
    bool m_grouped = false; // an undo action is open
    bool m_edited = false;

    const char *m_view = nullptr;
    qsizetype m_viewFrom = 0;
    qsizetype m_viewTo = 0;

    // The paragraph's end (where its separator begins) and the separator's length.
    qsizetype m_end = 0;
    qsizetype m_separator = 0;
    // Joining: the start of the line whose break comes next; the joins not yet written,
    // which replace the text from m_joinFrom to m_joinTo by m_joined.
    qsizetype m_line = 0;
    qsizetype m_joinFrom = -1;
    qsizetype m_joinTo = 0;
    std::string m_joined;
};

bool Wrapper::pause()
{
    if (m_pace.EventsDue(m_stage)) {
        m_pace.ProcessEvents();
        dropView();
    }
    if (m_stage == Stage::FindingStart && m_pace.CancelRequested())
        m_stopped = true;
    return !m_stopped;
}

const char *Wrapper::fetch(qsizetype from, qsizetype to)
{
    const QByteArrayView view = m_editor.RangeView(from, to);
    m_view = view.data();
    m_viewFrom = from;
    m_viewTo = from + view.size();
    return m_view;
}

qsizetype Wrapper::firstOf(char c, qsizetype from, qsizetype to)
{
    return scan(c, from, to, [](qsizetype) { return true; });
}

template<typename Found>
qsizetype Wrapper::scan(char c, qsizetype from, qsizetype to, Found found)
{
    to = std::min(to, m_editor.Length());
    for (qsizetype pos = from; pos < to;) {
        if (!pause())
            return -1;
        if (!inView(pos, pos + 1))
            fetch(pos, std::min(to, pos + m_block));
        const char *bytes = m_view + (pos - m_viewFrom);
        const qsizetype n = std::min(to, m_viewTo) - pos;
        for (const char *p = bytes;
             (p = static_cast<const char *>(std::memchr(p, c, bytes + n - p)));
             ++p) {
            if (found(pos + (p - bytes)))
                return pos + (p - bytes);
        }
        pos += n;
    }
    return -1;
}

qsizetype Wrapper::lastOf(char c, qsizetype from, qsizetype to)
{
    while (to > from) {
        if (!pause())
            return -1;
        if (!inView(to - 1, to))
            fetch(std::max(from, to - m_block), to);
        const qsizetype low = std::max(from, m_viewFrom);
        const char *bytes = m_view + (low - m_viewFrom);
        if (const void *hit = memrchr(bytes, c, to - low))
            return low + (static_cast<const char *>(hit) - bytes);
        to = low;
    }
    return -1;
}

void Wrapper::edit(qsizetype from, qsizetype to, QByteArrayView text)
{
    if (!m_grouped) {
        m_editor.BeginUndoAction();
        m_grouped = true;
    }
    m_editor.ReplaceRange(from, to, text);
    m_edited = true;
    dropView();
}

qsizetype Wrapper::isolateTag(qsizetype t, qsizetype e)
{
    // Edits are made from here on: events may run, Esc waits for the first join.
    m_stage = Stage::Bounding;
    qsizetype n = e - t;
    if (t != 0 && byteAt(t - 1) != '\n') {
        edit(t, t, "\r\n");
        t += 2;
    }
    const qsizetype lf = firstOf('\n', t + n, m_editor.Length());
    const bool pair = byteAt(lf - 1) == '\r';
    const qsizetype lineEnd = pair ? lf - 1 : lf;
    qsizetype breakLength = pair ? 2 : 1;
    if (t + n < lineEnd) {
        edit(t + n, t + n, "\r\n");
        t += 2;
        breakLength = 0;
    }
    return t + n + breakLength;
}

qsizetype Wrapper::findStart(qsizetype caret)
{
    m_stage = Stage::FindingStart;
    if (!pause())
        return -1;
    const qsizetype length = m_editor.Length();
    // Going back: positions above hi are done, and nextLf is the first line feed above
    // them. No ">" lies from gtFrom up to nextLf that could close a paragraph tag: one
    // there belonged to a tag found before, which was not closed in time.
    qsizetype hi = std::min(caret, length - 1);
    qsizetype nextLf = firstOf('\n', caret + 1, length);
    qsizetype gtFrom = nextLf;
    while (!m_stopped) {
        const qsizetype lf = lastOf('\n', 0, hi + 1);
        // Tags of the line above that line feed, from the last.
        for (qsizetype top = hi + 1; !m_stopped;) {
            const qsizetype lt = lastOf('<', lf + 1, top);
            if (lt < 0)
                break;
            top = lt;
            // A tag bounds the paragraph when it closes on its line and text follows it
            // there (one character at least, a CR before a line feed, say). A "<P " with
            // no ">" after it, or none before the line feed, is no paragraph tag.
            if (nextLf < 0 || !opensParagraphTag(lt))
                continue;
            const qsizetype g = firstOf('>', lt, gtFrom);
            if (m_stopped)
                break;
            gtFrom = lt;
            if (g >= 0 && nextLf > g + 1)
                return isolateTag(lt, g + 1);
        }
        if (m_stopped)
            break;
        if (lf < 0)
            return 0;
        // An empty line, or one of a character or two, above: the paragraph starts below.
        if (nextLf >= 0 && nextLf <= lf + 3)
            return nextLf + 1;
        nextLf = gtFrom = lf;
        hi = lf - 1;
    }
    return -1;
}

void Wrapper::findEnd(qsizetype start)
{
    m_end = m_editor.Length();
    m_separator = 0;
    scan('\n', start, m_end, [this](qsizetype lf) {
        qsizetype length = 0;
        if (byteAt(lf + 1) == '\n')
            length = 2;
        else if (byteAt(lf + 1) == '\r' && byteAt(lf + 2) == '\n')
            length = 3;
        else if (byteAt(lf + 1) == '\r' && byteAt(lf + 2) == '\r' && byteAt(lf + 3) == '\n')
            length = 4;
        if (length == 0)
            return false;
        // A separator that begins with the line feed of a CR LF takes in its CR.
        const bool pair = byteAt(lf - 1) == '\r';
        m_end = pair ? lf - 1 : lf;
        m_separator = pair ? length + 1 : length;
        return true;
    });
}

void Wrapper::boundByTag(qsizetype start)
{
    // Only the first "<P" from the start counts, when it begins before the end.
    const qsizetype d = scan(
            '<', start, m_end, [this](qsizetype lt) { return isLetter(byteAt(lt + 1), 'p'); });
    if (d < 0 || !opensParagraphTag(d))
        return;
    const qsizetype lf = firstOf('\n', d, m_editor.Length());
    const qsizetype g = lf < 0 ? -1 : firstOf('>', d, lf);
    if (g < 0)
        return;
    const qsizetype next = isolateTag(d, g + 1);
    m_end = d - 1;
    m_separator = next - m_end;
}

void Wrapper::joinLines(qsizetype start)
{
    m_stage = Stage::Joining;
    m_line = start;
    // Room for the joins at once: growing a buffer of many megabytes costs copies.
    m_joined.reserve(std::size_t(std::clamp<qsizetype>(m_end - start + 1, 1, m_writeBytes + 1)));
    for (;;) {
        qsizetype lf = -1;
        for (qsizetype pos = m_line; pos < m_end && lf < 0;) {
            if (!inView(pos, pos + 1))
                fetch(pos, std::min(m_end, pos + m_block));
            const qsizetype to = std::min(m_viewTo, m_end);
            const void *hit = std::memchr(m_view + (pos - m_viewFrom), '\n', to - pos);
            if (hit)
                lf = m_viewFrom + (static_cast<const char *>(hit) - m_view);
            pos = to;
        }
        if (lf < 0) {
            writeJoins();
            m_editor.SetSelStart(m_end + m_separator);
            return;
        }
        // The joins worked out stay unwritten while events run: nothing else changes the
        // text in busy mode, and the control then draws no line while it grows.
        if (m_pace.EventsDue(Stage::Joining)) {
            m_pace.ProcessEvents();
            dropView();
        }
        if (m_pace.CancelRequested()) {
            lf -= writeJoins();
            m_editor.SetSelection(byteAt(lf - 1) == '\r' ? lf - 1 : lf, lf + 1);
            return;
        }
        const qsizetype q = byteAt(lf - 1) == '\r' ? lf - 1 : lf;
        if (breakStays(q)) {
            m_line = lf + 1;
            continue;
        }
        m_line = lf + 1;
        replaceBreak(q, lf + 1);
    }
}

bool Wrapper::breakStays(qsizetype q)
{
    const qsizetype n = q - m_line;
    // "<BR" and ">" at least, and the line must end in ">".
    if (n < 4 || byteAt(q - 1) != '>')
        return false;
    QByteArray copy;
    const char *line;
    if (inView(m_line, q)) {
        line = m_view + (m_line - m_viewFrom);
    } else {
        copy = m_editor.TextRange(m_line, q);
        line = copy.constData();
    }
    for (qsizetype before = n - 3; before > 0;) {
        const auto *lt = static_cast<const char *>(memrchr(line, '<', before));
        if (!lt)
            return false;
        const qsizetype i = lt - line;
        if (isLetter(uchar(line[i + 1]), 'b') && isLetter(uchar(line[i + 2]), 'r'))
            return !std::memchr(line + i + 3, '>', n - 1 - (i + 3));
        before = i;
    }
    return false;
}

void Wrapper::replaceBreak(qsizetype q, qsizetype after)
{
    if (m_joinFrom < 0)
        m_joinFrom = m_joinTo = q;
    appendText(m_joinTo, q);
    m_joined += ' ';
    m_joinTo = after;
    // The first join is an edit of its own: undoing the command then leaves the caret
    // after that line break, as undoing each join in turn would.
    if (!m_edited || qsizetype(m_joined.size()) >= m_writeBytes)
        writeJoins();
}

void Wrapper::appendText(qsizetype from, qsizetype to)
{
    if (inView(from, to)) {
        m_joined.append(m_view + (from - m_viewFrom), std::size_t(to - from));
        return;
    }
    for (qsizetype pos = from; pos < to;) {
        const QByteArrayView run = m_editor.RunAt(pos, to);
        m_joined.append(run.data(), std::size_t(run.size()));
        pos += run.size();
    }
}

qsizetype Wrapper::writeJoins()
{
    if (m_joinFrom < 0)
        return 0;
    edit(m_joinFrom, m_joinTo, QByteArrayView(m_joined.data(), qsizetype(m_joined.size())));
    const qsizetype shrink = m_joinTo - m_joinFrom - qsizetype(m_joined.size());
    m_line -= shrink;
    m_end -= shrink;
    m_joinFrom = -1;
    m_joined.clear();
    return shrink;
}

void Wrapper::run()
{
    const qsizetype start = findStart(m_editor.SelStart());
    if (start >= 0) {
        m_stage = Stage::Bounding;
        findEnd(start);
        boundByTag(start);
        joinLines(start);
    }
    if (m_grouped)
        m_editor.EndUndoAction();
}

// Busy mode of the frame, as the wrap asks for it.
class BusyPace final : public Pace
{
public:
    explicit BusyPace(BusyMode &busy)
        : m_busy(busy)
    {}
    bool EventsDue(Stage) override { return m_busy.EventsDue(); }
    void ProcessEvents() override { m_busy.ProcessEvents(); }
    bool CancelRequested() const override { return m_busy.CancelRequested != 0; }

private:
    BusyMode &m_busy;
};

} // namespace

void WrapParagraph(TextEditor &editor, Pace &pace, qsizetype readBytes, qsizetype writeBytes)
{
    Wrapper(editor, pace, readBytes, writeBytes).run();
}

void Wrap(frmChild &window)
{
    frmParent &frame = window.Frame();
    Module1::SetBusy(frame, -1);
    BusyPace pace(frame.busy());
    WrapParagraph(*window.Text1, pace);
    Module1::SetBusy(frame, 0);
}

} // namespace ParagraphWrap
