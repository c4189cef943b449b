#pragma once

#include "search_engine.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class frmParent;

// The Find and Replace window: one narrow strip over the top of the frame, shown modal
// by ShowForm and only hidden when closed, so its texts, options and search state last
// from one use to the next. It has no title bar: its caption is a strip along its right
// edge, painted in the active or inactive caption colour, by which it is dragged.
class frmFind : public QDialog
{
    Q_OBJECT

public:
    explicit frmFind(frmParent &frame);

    // Shows the window modal in find mode (false) or replace mode (true); returns when it
    // has been closed again.
    void ShowForm(bool replaceMode);

    // The search state and the search step.
    SearchEngine engine;

    // What the boxes and options ask for now.
    SearchQuery query() const;
    SearchText findText() const { return m_find; }
    // Sets the find box; text taken from a document keeps its exact bytes.
    void setFindText(const SearchText &text);
    SearchText replaceText() const;

    // The buttons' handlers, also run by Find Next and the editor keys.
    void cmdFind_Click();
    void cmdReplace_Click();
    void cmdAll_Click();
    void optThisDoc_Click();
    void optAllDocs_Click();
    void optSel_Click();

    QLabel *Label2;
    QPlainTextEdit *txtFind;
    QLabel *lblReplace;
    QPlainTextEdit *txtReplace;
    QPushButton *cmdFind;
    QPushButton *cmdReplace;
    QPushButton *cmdCancel;
    QPushButton *cmdAll;
    QGroupBox *Frame1;
    QRadioButton *optThisDoc;
    QRadioButton *optAllDocs;
    QRadioButton *optSel;
    QCheckBox *chkCase;
    QCheckBox *chkWhole;

    QColor ActiveColor;
    QColor InactiveColor;
    QColor CaptionColor;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildControls();
    void fitCaptions();
    // Shows or hides the replace row; the window's name says which mode it is in.
    void setReplaceMode(bool on);
    void txtFind_Change();
    // The box's text from `position` to `position + removed` was replaced.
    void txtFind_Edited(int position, int removed);
    // Gives a box the focus with its whole text selected.
    void focusBox(QPlainTextEdit *box, Qt::FocusReason reason);
    // A click that gives a box the focus selects its whole text.
    void mouseOnBox(QObject *watched, QEvent *event);
    // Shows a message with the caption strip in the inactive colour while it is up.
    void inform(const QString &message);
    void setCaptionColor(const QColor &color);
    QRect captionStrip() const;
    bool boxKey(QPlainTextEdit *box, QKeyEvent *event);
    void collapseUnlessHit();
    // After a finished run: All documents starts a new walk from the current document,
    // and a used Selection gives way to This document.
    void renewScope();
    // Refuses a replacement that a document it would go to cannot hold.
    bool replacementFits(const SearchQuery &query);

    frmParent &m_frame;
    SearchText m_find;
    // A click that gives a box the focus selects its whole text when the button is
    // released: the box that the click is focusing, and the box whose release selects.
    QPlainTextEdit *m_focusClick = nullptr;
    QPlainTextEdit *m_selectOnRelease = nullptr;
    // Moving the window by its caption strip where the window system does not.
    bool m_dragging = false;
    QPoint m_dragOffset;
};

// The frame's Find window, made (and loaded) the first time anything touches it.
frmFind &FindWindow(frmParent &frame);
