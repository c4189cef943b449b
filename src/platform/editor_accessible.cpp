/*
 * Serves Qt's accessibility text and editable-text interfaces for a TextEditor by sending
 * Scintilla messages through send, and converts between the control's byte positions and UTF-16
 * offsets with OffsetOf and PositionOf. Install registers a factory so that Qt builds an
 * EditorAccessible for each TextEditor, and of finds that object again when the editor reports
 * edits. TextChanging and Settle turn edits and caret moves into Qt accessibility events. They
 * hold one pending insertion in m_insertAt and m_insertLength until its bytes are in the document.
 * Queries from tools read only the line around an offset, decoded with the editor's encoding.
 */
#include "editor_accessible.h"

#include "text_editor.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

// Passes a message with two integer arguments to the control and returns its integer result; every
// Scintilla query in this file goes through it.
long send(const TextEditor *editor, unsigned int msg, unsigned long wParam = 0, long lParam = 0)
{
    return editor->SendScintilla(msg, wParam, lParam);
}

bool isUtf8(const TextEditor *editor)
{
    return editor->Encoding() == TextEncoding::Utf8;
}

// Makes the control keep the UTF-16 length of each line, if it does not yet: one pass over
// the text, once per document.
void ensureLineIndex(const TextEditor *editor)
{
    // The index is allocated only while the UTF-16 flag is missing, so each later call costs a
    // single query.
    if (!(send(editor, Sci::SCI_GETLINECHARACTERINDEX) & Sci::SC_LINECHARACTERINDEX_UTF16))
        send(editor, Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
}

// Qt calls this with each class name from the object's most derived class upward. Returning
// nullptr for other names lets it keep looking, and the cast guards against an object that only
// shares the name.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TextEditor")) {
        if (auto *editor = qobject_cast<TextEditor *>(object))
            return new EditorAccessible(editor);
    }
    return nullptr;
}

} // namespace

EditorAccessible::EditorAccessible(TextEditor *editor)
    : QAccessibleWidget(editor, QAccessible::EditableText)
{}

void EditorAccessible::Install()
{
    // Interfaces are looked up by class name from the most derived class up, so this one
    // comes before QScintilla's, whatever the order of installation.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

TextEditor *EditorAccessible::editor() const
{
    // The constructor only takes a TextEditor, so the widget can be cast back without a check.
    return static_cast<TextEditor *>(widget());
}

// ---- offsets ----------------------------------------------------------------------

int EditorAccessible::OffsetOf(const TextEditor *editor, qsizetype pos)
{
    // Clamping first keeps an out-of-range pos from reaching Scintilla: -5 counts as 0, and
    // anything past the end counts as the length.
    pos = std::clamp<qsizetype>(pos, 0, editor->Length());
    if (!isUtf8(editor))
        return int(pos); // one character, one code unit per byte
    // The offset is the line's starting UTF-16 index plus the code units from the line start to
    // pos. For example, a line that starts at index 10 and begins with bytes C3 A9 61 gives, for
    // pos = lineStart + 3, two code units and so offset 12.
    ensureLineIndex(editor);
    const long line = send(editor, Sci::SCI_LINEFROMPOSITION, pos);
    const long lineStart = send(editor, Sci::SCI_POSITIONFROMLINE, line);
    return int(send(editor, Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16)
               + send(editor, Sci::SCI_COUNTCODEUNITS, lineStart, pos));
}

qsizetype EditorAccessible::PositionOf(const TextEditor *editor, int offset)
{
    const qsizetype length = editor->Length();
    if (!isUtf8(editor))
        return std::clamp<qsizetype>(offset, 0, length);
    if (offset <= 0)
        return 0;
    // Offsets at or past the end map to the length, and this call to OffsetOf also allocates the
    // line index that the messages below rely on.
    if (offset >= OffsetOf(editor, length))
        return length;
    // Finds the line holding the offset, then steps forward from its start by the remaining code
    // units. Continuing the example above, offset 11 has lineOffset 10, so it moves one code unit
    // from lineStart and lands at lineStart + 2, after the two bytes of the first character.
    const long line = send(
            editor, Sci::SCI_LINEFROMINDEXPOSITION, offset, Sci::SC_LINECHARACTERINDEX_UTF16);
    const long lineStart = send(editor, Sci::SCI_POSITIONFROMLINE, line);
    const long lineOffset
            = send(editor, Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16);
    return send(editor, Sci::SCI_POSITIONRELATIVECODEUNITS, lineStart, offset - lineOffset);
}

// ---- events -----------------------------------------------------------------------

EditorAccessible *EditorAccessible::of(TextEditor *editor)
{
    // queryAccessibleInterface returns whatever interface Qt holds or builds for the editor. The
    // cast yields null when that interface is not this class, and callers then report nothing.
    return dynamic_cast<EditorAccessible *>(QAccessible::queryAccessibleInterface(editor));
}

void EditorAccessible::reportInsertion()
{
    if (m_insertLength == 0)
        return;
    TextEditor *e = editor();
    const qsizetype at = m_insertAt;
    const qsizetype length = m_insertLength;
    // Clearing the length before building the event means the pending insertion is reported at
    // most once.
    m_insertLength = 0;
    // By now the bytes are in the document, so the inserted text is read back from it and its
    // start is converted to an offset.
    QAccessibleTextInsertEvent event(e, OffsetOf(e, at), e->decode(e->TextRange(at, at + length)));
    QAccessible::updateAccessibility(&event);
}

void EditorAccessible::TextChanging(TextEditor *editor,
                                    qsizetype pos,
                                    qsizetype length,
                                    bool inserting)
{
    EditorAccessible *self = of(editor);
    if (!self)
        return;
    // Any earlier insertion is complete once the next edit begins.
    self->reportInsertion();
    // An insertion is only recorded here because its bytes are not in the document yet; the next
    // TextChanging or Settle reports it.
    if (inserting) {
        self->m_insertAt = pos;
        self->m_insertLength = length;
        return;
    }
    // A removal must be reported now, while the bytes about to go can still be read and their
    // offset still counted.
    QAccessibleTextRemoveEvent event(
            editor, OffsetOf(editor, pos), editor->decode(editor->TextRange(pos, pos + length)));
    QAccessible::updateAccessibility(&event);
}

void EditorAccessible::Settle(TextEditor *editor, bool caretMoved)
{
    EditorAccessible *self = of(editor);
    if (!self)
        return;
    self->reportInsertion();
    if (!caretMoved)
        return;
    const qsizetype anchor = send(editor, Sci::SCI_GETANCHOR);
    const qsizetype caret = send(editor, Sci::SCI_GETCURRENTPOS);
    // Anchor equal to caret means there is no selection, so only the caret is reported.
    if (anchor == caret) {
        QAccessibleTextCursorEvent event(editor, OffsetOf(editor, caret));
        QAccessible::updateAccessibility(&event);
        return;
    }
    // The selection event takes the range in ascending order whichever end the caret is at;
    // setCursorPosition then tells which end that is.
    QAccessibleTextSelectionEvent event(editor,
                                        OffsetOf(editor, std::min(anchor, caret)),
                                        OffsetOf(editor, std::max(anchor, caret)));
    event.setCursorPosition(OffsetOf(editor, caret));
    QAccessible::updateAccessibility(&event);
}

// ---- the interface ----------------------------------------------------------------

QAccessible::State EditorAccessible::state() const
{
    // Adds the text flags to the widget state Qt computes, so tools treat the editor as editable
    // multi-line text.
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

void *EditorAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The casts matter because of multiple inheritance. Each interface base sits at its own
    // address inside the object, so the void pointer must point at the base the caller asked for.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

void EditorAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    const TextEditor *e = editor();
    // The outputs are zeroed first, so an index other than 0, or an empty selection, reads as 0 to
    // 0; the editor reports at most one selection.
    if (selectionIndex != 0 || e->SelLength() == 0)
        return;
    *startOffset = OffsetOf(e, e->SelStart());
    *endOffset = OffsetOf(e, e->SelStart() + e->SelLength());
}

int EditorAccessible::selectionCount() const
{
    return editor()->SelLength() > 0 ? 1 : 0;
}

void EditorAccessible::addSelection(int startOffset, int endOffset)
{
    // Only one selection exists, so adding one replaces it.
    setSelection(0, startOffset, endOffset);
}

void EditorAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        editor()->SetSelLength(0);
}

void EditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    TextEditor *e = editor();
    // The offsets are sorted, so a range given end first still selects forward from the lower
    // offset.
    const qsizetype from = PositionOf(e, std::min(startOffset, endOffset));
    const qsizetype to = PositionOf(e, std::max(startOffset, endOffset));
    e->SetSelStart(from);
    e->SetSelLength(to - e->SelStart());
}

int EditorAccessible::cursorPosition() const
{
    return OffsetOf(editor(), send(editor(), Sci::SCI_GETCURRENTPOS));
}

void EditorAccessible::setCursorPosition(int position)
{
    editor()->SetSelStart(PositionOf(editor(), position));
}

QString EditorAccessible::text(int startOffset, int endOffset) const
{
    const TextEditor *e = editor();
    return e->decode(e->TextRange(PositionOf(e, startOffset), PositionOf(e, endOffset)));
}

int EditorAccessible::characterCount() const
{
    // The offset of the end position is the number of UTF-16 code units in the whole text.
    return OffsetOf(editor(), editor()->Length());
}

std::pair<int, int> EditorAccessible::pieceAt(int offset,
                                              QAccessible::TextBoundaryType boundaryType) const
{
    const TextEditor *e = editor();
    const int count = characterCount();
    // NoBoundary means the whole text, so the clamp and the line lookup are skipped.
    if (boundaryType == QAccessible::NoBoundary)
        return {0, count};
    offset = std::clamp(offset, 0, count);
    // Lines bound every other kind of piece: a paragraph of plain text is a line, and
    // characters, words and sentences are looked for in the line only, so nothing here
    // reads more than one line.
    const long line = send(e, Sci::SCI_LINEFROMPOSITION, PositionOf(e, offset));
    const qsizetype lineStart = send(e, Sci::SCI_POSITIONFROMLINE, line);
    const qsizetype lineEnd = send(e, Sci::SCI_POSITIONFROMLINE, line + 1);
    const int first = OffsetOf(e, lineStart);
    const int last = OffsetOf(e, lineEnd);
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary)
        return {first, last};
    // Any other boundary type, character included, falls back to grapheme clusters, so a letter
    // followed by a combining mark is one piece.
    const QTextBoundaryFinder::BoundaryType kind
            = boundaryType == QAccessible::WordBoundary       ? QTextBoundaryFinder::Word
              : boundaryType == QAccessible::SentenceBoundary ? QTextBoundaryFinder::Sentence
                                                              : QTextBoundaryFinder::Grapheme;
    const QString lineText = e->decode(e->TextRange(lineStart, lineEnd));
    const int local = std::min<int>(offset - first, lineText.size());
    // For the line "ab cd" with first 0 and offset 4 in a word search, 4 is not a boundary, so
    // from becomes 3 and to becomes 5, giving the piece 3 to 5.
    QTextBoundaryFinder finder(kind, lineText);
    finder.setPosition(local);
    qsizetype from = finder.isAtBoundary() ? local : finder.toPreviousBoundary();
    finder.setPosition(local);
    qsizetype to = finder.toNextBoundary();
    // toPreviousBoundary and toNextBoundary return -1 when there is no boundary, so the piece then
    // runs to the line's start or end.
    if (from < 0)
        from = 0;
    if (to < 0)
        to = lineText.size();
    return {std::clamp<int>(first + from, first, last), std::clamp<int>(first + to, first, last)};
}

QString EditorAccessible::pieceText(std::pair<int, int> piece,
                                    int *startOffset,
                                    int *endOffset) const
{
    *startOffset = piece.first;
    *endOffset = piece.second;
    return text(piece.first, piece.second);
}

QString EditorAccessible::textAtOffset(int offset,
                                       QAccessible::TextBoundaryType boundaryType,
                                       int *startOffset,
                                       int *endOffset) const
{
    // An offset of -1 stands for the end of the text.
    if (offset == -1)
        offset = characterCount();
    return pieceText(pieceAt(offset, boundaryType), startOffset, endOffset);
}

QString EditorAccessible::textBeforeOffset(int offset,
                                           QAccessible::TextBoundaryType boundaryType,
                                           int *startOffset,
                                           int *endOffset) const
{
    *startOffset = *endOffset = -1;
    if (offset == -1)
        offset = characterCount();
    const std::pair<int, int> at = pieceAt(offset, boundaryType);
    // The piece before is the one holding the offset just ahead of this piece's start. A piece
    // starting at 0 has none, and the outputs stay -1.
    if (at.first <= 0)
        return QString();
    return pieceText(pieceAt(at.first - 1, boundaryType), startOffset, endOffset);
}

QString EditorAccessible::textAfterOffset(int offset,
                                          QAccessible::TextBoundaryType boundaryType,
                                          int *startOffset,
                                          int *endOffset) const
{
    *startOffset = *endOffset = -1;
    if (offset == -1)
        offset = characterCount();
    const std::pair<int, int> at = pieceAt(offset, boundaryType);
    // The next piece starts where this one ends. When this piece ends at the end of the text, or
    // not past offset, nothing after it is returned.
    if (at.second >= characterCount() || at.second <= offset)
        return QString();
    return pieceText(pieceAt(at.second, boundaryType), startOffset, endOffset);
}

QRect EditorAccessible::characterRect(int offset) const
{
    const TextEditor *e = editor();
    const qsizetype pos = PositionOf(e, offset);
    const int x = int(send(e, Sci::SCI_POINTXFROMPOSITION, 0, pos));
    const int y = int(send(e, Sci::SCI_POINTYFROMPOSITION, 0, pos));
    const long line = send(e, Sci::SCI_LINEFROMPOSITION, pos);
    // The width runs to the next character on the same line. At a line end or at the end of the
    // text there is no such character, and the font's average width stands in.
    const qsizetype next = send(e, Sci::SCI_POSITIONAFTER, pos);
    int width = 0;
    if (next > pos && send(e, Sci::SCI_LINEFROMPOSITION, next) == line)
        width = int(send(e, Sci::SCI_POINTXFROMPOSITION, 0, next)) - x;
    if (width <= 0)
        width = QFontMetrics(e->font()).averageCharWidth();
    QRect rect(x, y, width, int(send(e, Sci::SCI_TEXTHEIGHT, line)));
    // Scintilla gives points in viewport coordinates and Qt expects screen coordinates, so the
    // rectangle is mapped to global.
    rect.moveTo(e->viewport()->mapToGlobal(rect.topLeft()));
    return rect;
}

int EditorAccessible::offsetAtPoint(const QPoint &point) const
{
    const TextEditor *e = editor();
    const QPoint at = e->viewport()->mapFromGlobal(point);
    const long pos = send(e, Sci::SCI_POSITIONFROMPOINTCLOSE, at.x(), at.y());
    // POSITIONFROMPOINTCLOSE answers -1 when the point is not near any text, and that -1 is passed
    // on.
    return pos < 0 ? -1 : OffsetOf(e, pos);
}

void EditorAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    const TextEditor *e = editor();
    // SCROLLRANGE takes the secondary position first and the primary second, so the start of the
    // range stays in view when the whole range does not fit.
    send(e, Sci::SCI_SCROLLRANGE, PositionOf(e, endIndex), PositionOf(e, startIndex));
}

QString EditorAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // Plain text: the whole text looks alike.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void EditorAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void EditorAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void EditorAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    TextEditor *e = editor();
    bool ok = true;
    const QByteArray bytes = e->encode(text, &ok);
    // encode reports through ok whether every character fits the document's encoding. If any does
    // not, the document is left unchanged rather than given '?' marks.
    if (!ok)
        return; // a character the document's encoding cannot hold
    e->ReplaceRange(PositionOf(e, std::min(startOffset, endOffset)),
                    PositionOf(e, std::max(startOffset, endOffset)),
                    bytes);
}
