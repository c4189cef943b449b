#pragma once

#include <QAccessibleWidget>
#include <QByteArrayView>
#include <QtGlobal>

class TextEditor;

// What assistive tools (screen readers and the like) see of a TextEditor: an editable
// multi-line text. Offsets count UTF-16 code units, as Qt's text interfaces do.
//
// Every offset is worked out when a tool asks for it, from the line it lies on, so no edit,
// caret move or repaint costs time in proportion to the document. In Windows-1252 text an
// offset is the byte position itself; in UTF-8 text the control keeps a count of code
// units per line, made the first time a tool asks (one pass over the text) and kept up to
// date by each edit from then on. QScintilla's own interface, which this one replaces,
// counts the characters from the start of the text to the caret at every repaint and every
// edit, whether or not a tool is listening.
class EditorAccessible : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface
{
public:
    explicit EditorAccessible(TextEditor *editor);

    // Makes every TextEditor get this interface. Call before the first editor is shown;
    // calling it again does nothing.
    static void Install();

    // Events for the tools listening; call them only when QAccessible::isActive().
    // Before length bytes go in at pos (inserting) or go from pos (not inserting). A
    // removal is reported at once; an insertion at the next call, when its bytes are in.
    static void TextChanging(TextEditor *editor, qsizetype pos, qsizetype length, bool inserting);
    // After an edit or a move of the caret: reports what is still to be reported, and the
    // caret and selection when they moved.
    static void Settle(TextEditor *editor, bool caretMoved);

    // Offsets and positions (byte offsets) of the text, each way.
    static int OffsetOf(const TextEditor *editor, qsizetype pos);
    static qsizetype PositionOf(const TextEditor *editor, int offset);

    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset,
                             QAccessible::TextBoundaryType boundaryType,
                             int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset,
                            QAccessible::TextBoundaryType boundaryType,
                            int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset,
                         QAccessible::TextBoundaryType boundaryType,
                         int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

    // QAccessibleInterface::text, not hidden by the text interface's own.
    using QAccessibleWidget::text;

private:
    static EditorAccessible *of(TextEditor *editor);
    void reportInsertion();
    TextEditor *editor() const;
    // The piece of text of that kind around offset, as a range of offsets.
    std::pair<int, int> pieceAt(int offset, QAccessible::TextBoundaryType boundaryType) const;
    QString pieceText(std::pair<int, int> piece, int *startOffset, int *endOffset) const;

    // An insertion announced but not reported yet (length 0: none).
    qsizetype m_insertAt = 0;
    qsizetype m_insertLength = 0;
};
