#include "text_editor.h"

#include "editor_accessible.h"
#include "key_codes.h"
#include "text_file_loader.h"
#include "text_mime.h"
#include "text_search.h"
#include "wait_cursor.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <Qsci/qscicommandset.h>

#include <cmath>
#include <optional>

namespace {

// A line at least this long is a long line. The caret does not blink on it: every blink
// repaints the caret's line, and painting a line walks all of its characters.
//
// And it is laid out a character at a time. The control lays a line out whole whenever it
// is drawn after a change, run by run of one style, each run through a text layout of its
// own (about 0.4 s for a MiB); only the widths of short runs are kept, in its position
// cache. Two styles that look the same, taking turns at each character, make every
// character a run of its own whose width the cache holds after the first: a line of
// 10 MiB is laid out about fifteen times faster. Bytes beyond ASCII keep the style of the
// byte before them, so that letters which join or combine are shaped together. Shorter
// lines keep whole runs, and with them kerning.
constexpr qsizetype kLongLine = 64 << 10;
// A long line is styled again only where this much text or more went in at once: a
// few characters typed into it keep the style they came with, which joins them to a run
// of a few characters, still short; styling the line again would change the styles of
// all that follows and have the control lay it out a second time.
constexpr qsizetype kRestyledInsert = 256;
// Lines are styled in pieces of this size, so that no copy of a whole line is made.
constexpr qsizetype kStylingPiece = 1 << 20;
// Drawing a line at least this long after a change may take more than a few tenths of a
// second: the hourglass shows while it is drawn, as while a long command runs.
constexpr qsizetype kSlowDrawingLine = TextFileLoader::kLongLine;

// What bytes 0x80 to 0x9F stand for in a Windows-1252 document. The control draws
// single-byte text as Latin-1, which has no glyphs there, so they are shown as marks.
const char *const kHighMarks[32]
        = {"EUR", "x81", ",",   "f",  ",,",  "...", "+",  "++",  "^",  "%o", "S",
           "<",   "OE",  "x8D", "Z",  "x8F", "x90", "'",  "'",   "\"", "\"", "*",
           "-",   "--",  "~",   "TM", "s",   ">",   "oe", "x9D", "z",  "Y"};

} // namespace

QString ShownTitle(const QWidget &window)
{
    const QLatin1String mark("[*]");
    const QString title = window.windowTitle();
    QString shown;
    qsizetype from = 0;
    for (qsizetype at = title.indexOf(mark); at >= 0; at = title.indexOf(mark, from)) {
        shown += QStringView(title).sliced(from, at - from);
        if (QStringView(title).sliced(at + mark.size()).startsWith(mark)) {
            shown += mark;
            from = at + 2 * mark.size();
        } else {
            if (window.isWindowModified())
                shown += QLatin1Char('*');
            from = at + mark.size();
        }
    }
    return shown + title.sliced(from);
}

TextEditor::TextEditor(QWidget *parent)
    : QsciScintilla(parent)
{
    // Before anything asks for this editor's accessibility interface.
    EditorAccessible::Install();
    // With a style buffer: long lines are styled (see kLongLine).
    installDocument(
            reinterpret_cast<void *>(send(SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_DEFAULT)));
    // Only the notifications that mark a change: the others make every edit cost time
    // in proportion to the document.
    send(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
    send(SCI_USEPOPUP, 0);
    for (int margin = 0; margin < 5; ++margin)
        setMarginWidth(margin, 0);
    send(SCI_SETMARGINLEFT, 0, 2);
    send(SCI_SETSCROLLWIDTHTRACKING, 1);
    send(SCI_SETSCROLLWIDTH, 1);
    // Keep the layout of every line on screen, not only the caret's: a long line that is
    // shown would otherwise be measured again at each repaint.
    send(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    m_caretPeriod = send(SCI_GETCARETPERIOD);
    installKeyMap();
    m_fontName = QStringLiteral("Arial");
    m_fontSize = 9;
    applyFont();
    applyColours();

    connect(this,
            &QsciScintillaBase::SCN_MODIFIED,
            this,
            [this](int position, int type, const char *, int length) {
                textChanging(position, type, length);
            });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this] { flushNotifications(); });
    followWindowTitle();
    verticalScrollBar()->setAccessibleName(QStringLiteral("Vertical"));
    horizontalScrollBar()->setAccessibleName(QStringLiteral("Horizontal"));
    connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this, [this](int position) {
        styleLongLines(position);
    });
}

void TextEditor::installDocument(void *document)
{
    send(SCI_SETDOCPOINTER, 0, reinterpret_cast<long>(document));
    send(SCI_RELEASEDOCUMENT, 0, reinterpret_cast<long>(document)); // the view holds it now
    m_hasStyles = !(send(SCI_GETDOCUMENTOPTIONS) & SC_DOCUMENTOPTION_STYLES_NONE);
    m_styledThrough = 0;
    m_insertedFrom = m_insertedTo = -1;
    applyDocumentSettings();
}

void TextEditor::applyDocumentSettings()
{
    // The UTF-16 length of each line that accessibility may have asked for is kept up to
    // date only in UTF-8 text; it is made again when next asked for.
    if (send(SCI_GETLINECHARACTERINDEX) & SC_LINECHARACTERINDEX_UTF16)
        send(SCI_RELEASELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF16);
    send(SCI_SETEOLMODE, SC_EOL_CRLF);
    send(SCI_SETUSETABS, 1);
    send(SCI_SETTABWIDTH, 8);
    const bool utf8 = m_encoding == TextEncoding::Utf8;
    send(SCI_SETCODEPAGE, utf8 ? SC_CP_UTF8 : 0);
    for (int b = 0x80; b < 0xA0; ++b) {
        const char key[2] = {char(b), 0};
        if (utf8)
            send(SCI_CLEARREPRESENTATION, reinterpret_cast<unsigned long>(key));
        else
            SendScintilla(SCI_SETREPRESENTATION, key, kHighMarks[b - 0x80]);
    }
}

void TextEditor::installKeyMap()
{
    // Only the keys of a plain-text edit control; everything else is the document
    // window's to handle.
    struct Binding
    {
        int key;
        int modifiers;
        int command;
    };
    const int S = SCMOD_SHIFT, C = SCMOD_CTRL;
    const Binding bindings[] = {
            {SCK_DOWN, 0, SCI_LINEDOWN},
            {SCK_DOWN, S, SCI_LINEDOWNEXTEND},
            {SCK_DOWN, C, SCI_LINESCROLLDOWN},
            {SCK_UP, 0, SCI_LINEUP},
            {SCK_UP, S, SCI_LINEUPEXTEND},
            {SCK_UP, C, SCI_LINESCROLLUP},
            {SCK_LEFT, 0, SCI_CHARLEFT},
            {SCK_LEFT, S, SCI_CHARLEFTEXTEND},
            {SCK_LEFT, C, SCI_WORDLEFT},
            {SCK_LEFT, S | C, SCI_WORDLEFTEXTEND},
            {SCK_RIGHT, 0, SCI_CHARRIGHT},
            {SCK_RIGHT, S, SCI_CHARRIGHTEXTEND},
            {SCK_RIGHT, C, SCI_WORDRIGHT},
            {SCK_RIGHT, S | C, SCI_WORDRIGHTEXTEND},
            {SCK_HOME, 0, SCI_HOME},
            {SCK_HOME, S, SCI_HOMEEXTEND},
            {SCK_HOME, C, SCI_DOCUMENTSTART},
            {SCK_HOME, S | C, SCI_DOCUMENTSTARTEXTEND},
            {SCK_END, 0, SCI_LINEEND},
            {SCK_END, S, SCI_LINEENDEXTEND},
            {SCK_END, C, SCI_DOCUMENTEND},
            {SCK_END, S | C, SCI_DOCUMENTENDEXTEND},
            {SCK_PRIOR, 0, SCI_PAGEUP},
            {SCK_PRIOR, S, SCI_PAGEUPEXTEND},
            {SCK_NEXT, 0, SCI_PAGEDOWN},
            {SCK_NEXT, S, SCI_PAGEDOWNEXTEND},
            {SCK_DELETE, 0, SCI_CLEAR},
            {SCK_DELETE, C, SCI_DELWORDRIGHT},
            {SCK_BACK, 0, SCI_DELETEBACK},
            {SCK_BACK, S, SCI_DELETEBACK},
            {SCK_BACK, C, SCI_DELWORDLEFT},
            {SCK_INSERT, 0, SCI_EDITTOGGLEOVERTYPE},
            {SCK_RETURN, 0, SCI_NEWLINE},
            {SCK_RETURN, S, SCI_NEWLINE},
            {SCK_TAB, 0, SCI_TAB},
            {SCK_ESCAPE, 0, SCI_CANCEL},
    };
    // QScintilla keeps its own table of bound keys and claims each of them ahead of the
    // window's shortcuts; it is emptied along with Scintilla's.
    standardCommands()->clearKeys();
    standardCommands()->clearAlternateKeys();
    send(SCI_CLEARALLCMDKEYS);
    for (const Binding &b : bindings)
        send(SCI_ASSIGNCMDKEY, b.key | (b.modifiers << 16), b.command);
}

// ---- text -------------------------------------------------------------------------

qsizetype TextEditor::Length() const
{
    return send(SCI_GETLENGTH);
}

QByteArray TextEditor::TextRange(qsizetype from, qsizetype to) const
{
    from = clampPosition(from);
    to = clampPosition(to);
    if (to <= from)
        return {};
    QByteArray out(to - from + 1, Qt::Uninitialized); // room for the terminating NUL
    SendScintilla(SCI_GETTEXTRANGE, long(from), long(to), out.data());
    out.chop(1);
    return out;
}

QByteArray TextEditor::Text() const
{
    return TextRange(0, Length());
}

void TextEditor::replaceRange(qsizetype from, qsizetype to, QByteArrayView text)
{
    send(SCI_SETTARGETRANGE, from, to);
    send(SCI_REPLACETARGET, text.size(), reinterpret_cast<long>(text.data() ? text.data() : ""));
}

void TextEditor::SetText(QByteArrayView text)
{
    replaceRange(0, Length(), text);
    select(0, 0);
    flushNotifications();
}

uchar TextEditor::CharAt(qsizetype pos) const
{
    if (pos < 0 || pos >= Length())
        return 0;
    return uchar(send(SCI_GETCHARAT, pos));
}

// ---- selection --------------------------------------------------------------------

qsizetype TextEditor::SelStart() const
{
    return send(SCI_GETSELECTIONSTART);
}

qsizetype TextEditor::selectionEnd() const
{
    return send(SCI_GETSELECTIONEND);
}

qsizetype TextEditor::SelLength() const
{
    return selectionEnd() - SelStart();
}

QByteArray TextEditor::SelText() const
{
    return TextRange(SelStart(), selectionEnd());
}

qsizetype TextEditor::clampPosition(qsizetype pos) const
{
    return std::clamp<qsizetype>(pos, 0, Length());
}

qsizetype TextEditor::snapOutOfLineBreak(qsizetype pos) const
{
    if (pos > 0 && CharAt(pos) == '\n' && CharAt(pos - 1) == '\r')
        return pos - 1;
    return pos;
}

void TextEditor::select(qsizetype anchor, qsizetype caret)
{
    send(SCI_SETSELECTION, caret, anchor);
    if (!m_deferScrolling)
        scrollCaret();
}

void TextEditor::scrollCaret()
{
    // Scrolling lays out the caret's line, and the control styles only what it draws: a
    // long line that just changed is styled first, else it would be laid out twice, the
    // first time in long runs.
    const qsizetype line = send(SCI_LINEFROMPOSITION, send(SCI_GETCURRENTPOS));
    const qsizetype from = send(SCI_POSITIONFROMLINE, line);
    const qsizetype to = send(SCI_GETLINEENDPOSITION, line);
    const qsizetype styled = send(SCI_GETENDSTYLED);
    if (m_hasStyles && to - from >= kLongLine && styled < to && needsStyling(from, to)) {
        styleByCharacter(from, to);
        // The lines above are still due.
        send(SCI_STARTSTYLING, styled < from ? styled : send(SCI_POSITIONFROMLINE, line + 1));
    }
    send(SCI_SCROLLCARET);
    // And the rest of what is drawn next, as the control would ask: styling in the middle
    // of a paint would make it check every layout it keeps, character by character.
    const qsizetype after = send(SCI_GETFIRSTVISIBLELINE) + send(SCI_LINESONSCREEN) + 2;
    styleLongLines(after < send(SCI_GETLINECOUNT) ? send(SCI_POSITIONFROMLINE, after) : Length());
}

void TextEditor::SetSelStart(qsizetype pos)
{
    pos = snapOutOfLineBreak(clampPosition(pos));
    select(pos, pos);
    flushNotifications();
}

void TextEditor::SetSelLength(qsizetype length)
{
    const qsizetype start = SelStart();
    select(start, clampPosition(start + std::max<qsizetype>(length, 0)));
    flushNotifications();
}

void TextEditor::SetSelText(QByteArrayView text)
{
    const qsizetype start = SelStart();
    replaceRange(start, selectionEnd(), text);
    select(start + text.size(), start + text.size());
    flushNotifications();
}

void TextEditor::SetSelection(qsizetype from, qsizetype to)
{
    select(clampPosition(from), clampPosition(to));
    flushNotifications();
}

void TextEditor::SelectCaretStepRight()
{
    send(SCI_CHARRIGHTEXTEND);
    flushNotifications();
}

// ---- find -------------------------------------------------------------------------

qsizetype TextEditor::Find(QByteArrayView text, qsizetype start, qsizetype end, int options)
{
    const qsizetype length = Length();
    if (end < 0 || end > length)
        end = length;
    start = std::max<qsizetype>(start, 0);
    if (text.isEmpty() || start > end)
        return -1;
    const TextMatcher matcher(text, m_encoding, options & FindMatchCase);
    const char *range = RangeView(start, end).data();
    for (qsizetype from = 0;;) {
        qsizetype matchLength = 0;
        const qsizetype hit = matcher.findIn(range, end - start, from, &matchLength);
        if (hit < 0)
            return -1;
        const qsizetype pos = start + hit;
        if (!(options & FindWholeWord) || (!splitsWord(pos) && !splitsWord(pos + matchLength))) {
            const qsizetype anchor = snapOutOfLineBreak(pos);
            select(anchor, pos + matchLength);
            flushNotifications();
            return pos;
        }
        from = hit + 1;
    }
}

bool TextEditor::splitsWord(qsizetype pos) const
{
    const qsizetype from = std::max<qsizetype>(0, pos - kWordContext);
    const qsizetype to = std::min(Length(), pos + kWordContext);
    uchar window[2 * kWordContext];
    for (qsizetype i = from; i < to; ++i)
        window[i - from] = CharAt(i);
    return ::splitsWord(window, to - from, pos - from, m_encoding);
}

int TextEditor::GetLineFromChar(qsizetype pos) const
{
    return int(send(SCI_LINEFROMPOSITION, clampPosition(pos)));
}

void TextEditor::ReserveRoom(qsizetype bytes)
{
    send(SCI_ALLOCATE, static_cast<unsigned long>(Length() + bytes));
}

QByteArrayView TextEditor::RangeView(qsizetype from, qsizetype to) const
{
    from = clampPosition(from);
    to = std::max(from, clampPosition(to));
    const auto *bytes
            = reinterpret_cast<const char *>(send(SCI_GETRANGEPOINTER, from, long(to - from)));
    return QByteArrayView(bytes, to - from);
}

// ---- bulk edits -------------------------------------------------------------------

void TextEditor::BeginUndoAction()
{
    send(SCI_BEGINUNDOACTION);
}

void TextEditor::EndUndoAction()
{
    send(SCI_ENDUNDOACTION);
    flushNotifications();
}

void TextEditor::ReplaceRange(qsizetype from, qsizetype to, QByteArrayView text)
{
    from = clampPosition(from);
    to = std::max(from, clampPosition(to));
    replaceRange(from, to, text);
    flushNotifications();
}

QByteArrayView TextEditor::RunAt(qsizetype pos, qsizetype end) const
{
    const qsizetype length = Length();
    if (end < 0 || end > length)
        end = length;
    pos = clampPosition(pos);
    if (pos >= end)
        return {};
    // The buffer is two runs around its gap: a range on one side of it is read where it
    // lies, while one across it would close the gap, moving the bytes between.
    const qsizetype gap = std::clamp<qsizetype>(send(SCI_GETGAPPOSITION), 0, length);
    if (pos < gap)
        end = std::min(end, gap);
    const auto *run = reinterpret_cast<const char *>(send(SCI_GETRANGEPOINTER, pos, end - pos));
    return QByteArrayView(run, end - pos);
}

// ---- files and encoding -----------------------------------------------------------

bool TextEditor::LoadFile(const QString &path, int type, QString *error, qint64 *longLine)
{
    Q_UNUSED(type); // plain text is the only type
    TextFileLoader loader;
    if (!loader.Load(path)) {
        if (error)
            *error = loader.errorString();
        return false;
    }
    m_encoding = loader.encoding();
    if (longLine)
        *longLine = loader.longLine();
    installDocument(loader.takeDocument());
    m_changePending = true;
    select(0, 0);
    flushNotifications();
    return true;
}

bool TextEditor::WriteTo(QIODevice &device) const
{
    for (qsizetype pos = 0; pos < Length();) {
        const QByteArrayView run = RunAt(pos);
        if (device.write(run.data(), run.size()) != run.size())
            return false;
        pos += run.size();
    }
    return true;
}

void TextEditor::SetEncoding(TextEncoding encoding)
{
    m_encoding = encoding;
    applyDocumentSettings();
}

QByteArray TextEditor::encode(QStringView text, bool *ok) const
{
    return Encoding::encode(text, m_encoding, ok);
}

QString TextEditor::decode(QByteArrayView bytes) const
{
    return Encoding::decode(bytes, m_encoding);
}

// ---- font, undo, focus, place -----------------------------------------------------

void TextEditor::applyFont()
{
    const QByteArray name = m_fontName.toUtf8();
    SendScintilla(SCI_STYLESETFONT, uintptr_t(STYLE_DEFAULT), name.constData());
    send(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, std::lround(m_fontSize * 100));
    send(SCI_STYLESETBOLD, STYLE_DEFAULT, m_fontBold);
    send(SCI_STYLECLEARALL);
}

void TextEditor::applyColours()
{
    // The desktop's theme decides: a dark one gives light text on a dark ground.
    const auto colour = [this](QPalette::ColorRole role) {
        const QColor c = palette().color(QPalette::Active, role);
        return long(c.red() | c.green() << 8 | c.blue() << 16);
    };
    send(SCI_STYLESETFORE, STYLE_DEFAULT, colour(QPalette::Text));
    send(SCI_STYLESETBACK, STYLE_DEFAULT, colour(QPalette::Base));
    send(SCI_STYLECLEARALL);
    send(SCI_SETCARETFORE, colour(QPalette::Text));
    send(SCI_SETSELFORE, 1, colour(QPalette::HighlightedText));
    send(SCI_SETSELBACK, 1, colour(QPalette::Highlight));
}

void TextEditor::SetFontName(const QString &name)
{
    m_fontName = name;
    applyFont();
}

void TextEditor::SetFontSize(double points)
{
    if (points > 0) {
        m_fontSize = points;
        applyFont();
    }
}

void TextEditor::SetFontBold(bool bold)
{
    m_fontBold = bold;
    applyFont();
}

void TextEditor::Undo()
{
    send(SCI_UNDO);
    flushNotifications();
}

bool TextEditor::CanUndo() const
{
    return send(SCI_CANUNDO) != 0;
}

void TextEditor::EmptyUndoBuffer()
{
    send(SCI_EMPTYUNDOBUFFER);
}

void TextEditor::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void TextEditor::Move(int left, int top, int width, int height)
{
    setGeometry(left, top, width, height);
}

void TextEditor::SetScrollWidthHint(int pixels)
{
    send(SCI_SETSCROLLWIDTH, std::max(pixels, 1));
}

void TextEditor::SetDeferScrolling(bool defer)
{
    if (m_deferScrolling && !defer)
        scrollCaret();
    m_deferScrolling = defer;
    if (!defer && m_paintDeferred) {
        m_paintDeferred = false;
        viewport()->update();
    }
}

// ---- events -----------------------------------------------------------------------

void TextEditor::textChanging(int position, int type, int length)
{
    if (!(type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)))
        return;
    m_changePending = true;
    followForStyling(position, type & SC_MOD_BEFOREINSERT ? length : -length);
    if (QAccessible::isActive())
        EditorAccessible::TextChanging(this, position, length, type & SC_MOD_BEFOREINSERT);
}

void TextEditor::flushNotifications()
{
    const bool changed = m_changePending;
    if (m_changePending) {
        m_changePending = false;
        emit Change();
    }
    const qsizetype anchor = send(SCI_GETANCHOR);
    const qsizetype caret = send(SCI_GETCURRENTPOS);
    const bool moved = anchor != m_lastAnchor || caret != m_lastCaret;
    if (changed || moved)
        updateCaretBlink(caret);
    if ((changed || moved) && QAccessible::isActive())
        EditorAccessible::Settle(this, moved);
    if (moved) {
        m_lastAnchor = anchor;
        m_lastCaret = caret;
        emit SelChange();
    }
}

qsizetype TextEditor::lineLength(qsizetype line) const
{
    return send(SCI_GETLINEENDPOSITION, line) - send(SCI_POSITIONFROMLINE, line);
}

void TextEditor::followForStyling(qsizetype position, qsizetype inserted)
{
    if (position < m_styledThrough)
        m_styledThrough = std::max(position, m_styledThrough + inserted);
    const auto move = [&](qsizetype &pos) {
        if (pos > position)
            pos = std::max(position, pos + inserted);
    };
    move(m_insertedFrom);
    move(m_insertedTo);
    if (inserted >= kRestyledInsert) {
        m_insertedFrom = m_insertedFrom < 0 ? position : std::min(m_insertedFrom, position);
        m_insertedTo = std::max(m_insertedTo, position + inserted);
    }
}

bool TextEditor::needsStyling(qsizetype from, qsizetype to) const
{
    return to > m_styledThrough
           || (m_insertedFrom >= 0 && from <= m_insertedTo && to >= m_insertedFrom);
}

void TextEditor::styleLongLines(qsizetype position)
{
    // The control asks for the text up to position (the end of the last line shown) to be
    // styled, from where it last changed. Plain text needs only its long lines styled;
    // the rest counts as styled as it is.
    const qsizetype length = Length();
    if (!m_hasStyles) { // all of it counts as styled, so that it is not asked for again
        send(SCI_STARTSTYLING, length);
        return;
    }
    const qsizetype from = send(SCI_GETENDSTYLED);
    if (position < 0 || position > length) // past 2 GiB the control's int wraps
        position = length;
    if (position <= from)
        return;
    const qsizetype lastLine = send(SCI_LINEFROMPOSITION, position);
    const qsizetype end = send(SCI_POSITIONFROMLINE, lastLine + 1);
    qsizetype line = send(SCI_LINEFROMPOSITION, from);
    for (qsizetype start = send(SCI_POSITIONFROMLINE, line); end - start >= kLongLine; ++line) {
        const qsizetype next = send(SCI_POSITIONFROMLINE, line + 1);
        if (next - start >= kLongLine && lineLength(line) >= kLongLine) {
            const qsizetype lineEnd = send(SCI_GETLINEENDPOSITION, line);
            if (needsStyling(start, lineEnd))
                styleByCharacter(start, lineEnd);
        }
        start = next;
    }
    send(SCI_STARTSTYLING, end);
    if (from <= m_styledThrough)
        m_styledThrough = std::max(m_styledThrough, end);
    if (from <= m_insertedFrom && end >= m_insertedTo)
        m_insertedFrom = m_insertedTo = -1;
}

void TextEditor::styleByCharacter(qsizetype from, qsizetype to)
{
    QByteArray styles;
    char style = 0;
    for (qsizetype pos = from; pos < to;) {
        const QByteArrayView run = RunAt(pos, std::min(to, pos + kStylingPiece));
        styles.resize(run.size());
        for (qsizetype i = 0; i < run.size(); ++i) {
            if (uchar(run[i]) < 0x80)
                style ^= 1;
            styles[i] = style;
        }
        send(SCI_STARTSTYLING, pos);
        SendScintilla(
                SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()), styles.constData());
        pos += run.size();
    }
}

bool TextEditor::showsLineOf(qsizetype length) const
{
    const qsizetype first = send(SCI_DOCLINEFROMVISIBLE, send(SCI_GETFIRSTVISIBLELINE));
    const qsizetype last = first + send(SCI_LINESONSCREEN) + 1;
    const qsizetype lines = send(SCI_GETLINECOUNT);
    for (qsizetype line = first; line <= last && line < lines; ++line) {
        if (lineLength(line) >= length)
            return true;
    }
    return false;
}

void TextEditor::updateCaretBlink(qsizetype caret)
{
    const bool blinking = lineLength(send(SCI_LINEFROMPOSITION, caret)) < kLongLine;
    if (blinking != (send(SCI_GETCARETPERIOD) != 0)) // setting it repaints the caret's line
        send(SCI_SETCARETPERIOD, blinking ? m_caretPeriod : 0);
}

bool TextEditor::event(QEvent *e)
{
    const bool handled = QsciScintilla::event(e);
    flushNotifications();
    return handled;
}

void TextEditor::changeEvent(QEvent *e)
{
    QsciScintilla::changeEvent(e);
    if (e->type() == QEvent::PaletteChange)
        applyColours();
    else if (e->type() == QEvent::ParentChange)
        followWindowTitle();
}

void TextEditor::followWindowTitle()
{
    disconnect(m_titleFollowed);
    QWidget *window = parentWidget();
    if (!window)
        return;
    const auto takeTitle = [this, window] { setAccessibleName(ShownTitle(*window)); };
    m_titleFollowed = connect(window, &QWidget::windowTitleChanged, this, takeTitle);
    takeTitle();
}

bool TextEditor::viewportEvent(QEvent *e)
{
    std::optional<WaitCursor> hourglass;
    if (e->type() == QEvent::Paint) {
        // While a long command runs (scrolling deferred), a long line shown is not drawn
        // each time events are let through, only once the command ends: the control would
        // lay it out whole at each step that changed it.
        if (m_deferScrolling && showsLineOf(kLongLine)) {
            m_paintDeferred = true;
            return true;
        }
        if (showsLineOf(kSlowDrawingLine))
            hourglass.emplace();
    }
    const bool handled = QsciScintilla::viewportEvent(e);
    flushNotifications();
    return handled;
}

bool TextEditor::typesText(const QKeyEvent *e)
{
    // A key pressed with Ctrl or Alt never types its character, even with both: the desktop
    // still gives Ctrl+Alt+1 its "1". AltGr is neither of them here (it comes as the group
    // switch or as no modifier at all), so its characters type as usual.
    return !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

void TextEditor::keyPressEvent(QKeyEvent *e)
{
    // A key that changes a very long line has the control lay it out again at once.
    std::optional<WaitCursor> hourglass;
    if (lineLength(send(SCI_LINEFROMPOSITION, send(SCI_GETCURRENTPOS))) >= kSlowDrawingLine)
        hourglass.emplace();
    int keyCode = KeyCodes::virtualKey(e);
    if (keyCode != 0) {
        emit KeyDown(keyCode, KeyCodes::shiftMask(e->modifiers()));
        if (keyCode == 0) {
            e->accept();
            return;
        }
    }
    const bool printable = !e->text().isEmpty() && e->text().front().isPrint();
    if (!printable || (typesText(e) && m_encoding == TextEncoding::Utf8)) {
        QsciScintilla::keyPressEvent(typesText(e) ? e : withoutText(e).get());
        return;
    }
    // Single-byte text is typed as Latin-1 by the control, which has no characters for
    // the bytes 0x80 to 0x9F: those go in as the document's own bytes. A character the
    // document cannot hold is refused, not typed as '?'.
    if (typesText(e)) {
        bool ok = true;
        const QByteArray bytes = encode(e->text(), &ok);
        if (!ok) {
            QApplication::beep();
            e->accept();
        } else if (std::any_of(bytes.begin(), bytes.end(), [](char b) {
                       return uchar(b) >= 0x80 && uchar(b) < 0xA0;
                   })) {
            typeBytes(bytes);
            e->accept();
        } else {
            QsciScintilla::keyPressEvent(e);
        }
        return;
    }
    auto silent = withoutText(e);
    QsciScintilla::keyPressEvent(silent.get());
    e->setAccepted(silent->isAccepted());
}

std::unique_ptr<QKeyEvent> TextEditor::withoutText(const QKeyEvent *e)
{
    return std::make_unique<QKeyEvent>(e->type(),
                                       e->key(),
                                       e->modifiers(),
                                       e->nativeScanCode(),
                                       e->nativeVirtualKey(),
                                       e->nativeModifiers(),
                                       QString(),
                                       e->isAutoRepeat(),
                                       e->count());
}

void TextEditor::typeBytes(QByteArrayView bytes)
{
    // In overtype mode a typed character takes the place of the next one, line ends
    // aside.
    const qsizetype start = SelStart();
    qsizetype end = selectionEnd();
    if (start == end && send(SCI_GETOVERTYPE) && end < Length() && CharAt(end) != '\r'
        && CharAt(end) != '\n')
        ++end;
    replaceRange(start, end, bytes);
    select(start + bytes.size(), start + bytes.size());
    flushNotifications();
}

void TextEditor::inputMethodEvent(QInputMethodEvent *e)
{
    if (m_encoding == TextEncoding::Utf8 || e->commitString().isEmpty()) {
        QsciScintilla::inputMethodEvent(e);
        return;
    }
    bool ok = true;
    const QByteArray bytes = encode(e->commitString(), &ok);
    QInputMethodEvent rest(e->preeditString(), e->attributes());
    QsciScintilla::inputMethodEvent(&rest);
    if (ok)
        typeBytes(bytes);
    else
        QApplication::beep();
}

void TextEditor::contextMenuEvent(QContextMenuEvent *e)
{
    // The control's own menu would paste with converted line ends; the document
    // window offers the editing commands instead.
    e->ignore();
}

void TextEditor::mousePressEvent(QMouseEvent *e)
{
    // The middle button pastes the desktop's selection, as our own paste does: the text
    // goes in as it is, line ends and all.
    if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        const QPoint at = e->position().toPoint();
        SetSelStart(send(SCI_POSITIONFROMPOINT, at.x(), at.y()));
        SetSelText(TextMime::BytesFor(QGuiApplication::clipboard()->mimeData(QClipboard::Selection),
                                      m_encoding));
        e->accept();
        return;
    }
    QsciScintilla::mousePressEvent(e);
}

void TextEditor::dragEnterEvent(QDragEnterEvent *e)
{
    // Dropped files are opened by the frame, not typed in as their names.
    if (e->mimeData()->hasUrls()) {
        e->ignore();
        return;
    }
    QsciScintilla::dragEnterEvent(e);
}

void TextEditor::dropEvent(QDropEvent *e)
{
    // The control's own drop would turn every line end into CR LF; the text goes in as
    // it is.
    if (e->mimeData()->hasUrls() || !e->mimeData()->hasText()) {
        e->ignore();
        return;
    }
    bool rectangular = false;
    const QByteArray bytes = fromMimeData(e->mimeData(), rectangular);
    const QPoint at = e->position().toPoint();
    qsizetype pos = snapOutOfLineBreak(send(SCI_POSITIONFROMPOINT, at.x(), at.y()));
    const bool moving = e->source() == this && e->dropAction() == Qt::MoveAction;
    const qsizetype from = SelStart();
    const qsizetype to = selectionEnd();
    if (moving && pos >= from && pos <= to) {
        e->setDropAction(Qt::CopyAction); // dropped onto itself: nothing moves
        e->accept();
        return;
    }
    send(SCI_BEGINUNDOACTION);
    if (moving && pos > to) {
        replaceRange(pos, pos, bytes);
        replaceRange(from, to, {});
        pos -= to - from;
    } else {
        if (moving)
            replaceRange(from, to, {});
        replaceRange(pos, pos, bytes);
    }
    send(SCI_ENDUNDOACTION);
    select(pos, pos + bytes.size());
    flushNotifications();
    e->acceptProposedAction();
}

// Dragged text and the desktop's selection carry the exact bytes beside the plain text, as
// the clipboard does.
QByteArray TextEditor::fromMimeData(const QMimeData *source, bool &rectangular) const
{
    rectangular = false;
    return TextMime::BytesFor(source, m_encoding);
}

QMimeData *TextEditor::toMimeData(const QByteArray &text, bool rectangular) const
{
    Q_UNUSED(rectangular);
    return TextMime::MimeData(text, m_encoding);
}
