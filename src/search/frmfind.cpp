#include "frmfind.h"

#include "documents/busy.h"
#include "documents/frmchild.h"
#include "frame/frmparent.h"
#include "platform/text_editor.h"
#include "platform/toolbar.h"
#include "replace_all.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QTextDocument>
#include <QWindow>

namespace {

// The window's design is in twips, 15 to a pixel.
QRect twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

QFont designFont(const QString &name, double points, bool bold = false)
{
    QFont font(name);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The caption strip is this wide, along the right edge (150 twips).
constexpr int kStripWidth = 10;

// A find text longer than this, taken from the selection, makes the selection the
// region to search in.
constexpr int kLongestFindSelection = 64;

// The text of a box as it was typed: its line breaks as "\n" and every other character
// as it is (toPlainText() would also turn a no-break space into a space).
QString typedText(const QPlainTextEdit *box)
{
    QString text = box->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

frmFind &FindWindow(frmParent &frame)
{
    if (auto *window = frame.findChild<frmFind *>(QString(), Qt::FindDirectChildrenOnly))
        return *window;
    return *new frmFind(frame);
}

frmFind::frmFind(frmParent &frame)
    : QDialog(&frame, Qt::Dialog | Qt::FramelessWindowHint)
    , engine(frame)
    , m_frame(frame)
{
    buildControls();
    // Loading: the caption colours, and the first find text.
    ActiveColor = palette().color(QPalette::Active, QPalette::Highlight);
    InactiveColor = palette().color(QPalette::Disabled, QPalette::Highlight);
    if (InactiveColor == ActiveColor)
        InactiveColor = palette().color(QPalette::Active, QPalette::Mid);
    CaptionColor = ActiveColor;
    setFindText(SearchText(frame.module().FindText));
}

void frmFind::buildControls()
{
    setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    setFixedSize(twips(0, 0, 9060, 1065).size());
    const QFont plain = designFont(QStringLiteral("MS Sans Serif"), 8.25);

    const auto label = [&](const QString &caption, QRect place) {
        auto *item = new QLabel(caption, this);
        item->setGeometry(place);
        item->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        item->setFont(plain);
        return item;
    };
    const auto box = [&](QLabel *label, QRect place, double points) {
        auto *item = new QPlainTextEdit(this);
        item->setGeometry(place);
        item->setFont(designFont(QStringLiteral("Tahoma"), points));
        item->setTabChangesFocus(true);
        item->setLineWrapMode(QPlainTextEdit::NoWrap);
        // The box sees its focus and keys, its viewport and scroll bars the mouse, and
        // its label the access key.
        for (QObject *part : {static_cast<QObject *>(item),
                              static_cast<QObject *>(item->viewport()),
                              static_cast<QObject *>(item->horizontalScrollBar()),
                              static_cast<QObject *>(item->verticalScrollBar()),
                              static_cast<QObject *>(label)})
            part->installEventFilter(this);
        label->setBuddy(item);
        // A screen reader names the box by its label.
        QString name = label->text().remove(QLatin1Char('&'));
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        item->setAccessibleName(name);
        return item;
    };
    const auto button = [&](const QString &caption, QRect place, bool ownFont = true) {
        auto *item = new QPushButton(caption, this);
        item->setGeometry(place);
        if (ownFont)
            item->setFont(plain);
        item->setAutoDefault(false);
        item->installEventFilter(this);
        return item;
    };

    Label2 = label(QStringLiteral("Find &what:"), twips(45, 210, 990, 240));
    txtFind = box(Label2, twips(1080, 60, 2655, 475), 9);
    lblReplace = label(QStringLiteral("R&eplace with:"), twips(45, 660, 990, 240));
    txtReplace = box(lblReplace, twips(1080, 525, 2655, 475), 8.25);

    cmdFind = button(QStringLiteral("&Find"), twips(3840, 120, 855, 372));
    cmdFind->setDefault(true);
    cmdReplace = button(QStringLiteral("&Replace"), twips(3840, 600, 855, 372));
    cmdCancel = button(QStringLiteral("Cancel"), twips(4800, 120, 855, 372), false);
    cmdAll = button(QStringLiteral("&All"), twips(4800, 600, 855, 372));
    setReplaceMode(false);
    for (QPushButton *item : {cmdFind, cmdReplace, cmdAll})
        item->setEnabled(false);

    Frame1 = new QGroupBox(QStringLiteral("Search in"), this);
    Frame1->setGeometry(twips(5760, 0, 1455, 1020));
    Frame1->setFont(plain);
    const auto option = [&](const QString &caption, QRect place) {
        auto *item = new QRadioButton(caption, Frame1);
        item->setGeometry(place);
        item->setFont(plain);
        item->installEventFilter(this);
        return item;
    };
    optThisDoc = option(QStringLiteral("&This document"), twips(60, 240, 1350, 255));
    optAllDocs = option(QStringLiteral("All &documents"), twips(60, 480, 1335, 255));
    optSel = option(QStringLiteral("&Selection"), twips(60, 720, 1215, 255));
    optThisDoc->setChecked(true);

    chkCase = new QCheckBox(QStringLiteral("Match &case"), this);
    chkCase->setGeometry(twips(7320, 210, 1215, 255));
    chkCase->setFont(plain);
    chkWhole = new QCheckBox(QStringLiteral("W&hole words only"), this);
    chkWhole->setGeometry(twips(7320, 585, 1560, 375));
    chkWhole->setFont(plain);
    for (QCheckBox *item : {chkCase, chkWhole})
        item->installEventFilter(this);

    fitCaptions();

    const QList<QWidget *> tabOrder = {txtFind,
                                       txtReplace,
                                       cmdFind,
                                       cmdReplace,
                                       cmdCancel,
                                       cmdAll,
                                       optThisDoc,
                                       optAllDocs,
                                       optSel,
                                       chkCase,
                                       chkWhole};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(txtFind, &QPlainTextEdit::textChanged, this, &frmFind::txtFind_Change);
    connect(txtFind->document(),
            &QTextDocument::contentsChange,
            this,
            [this](int position, int removed, int) { txtFind_Edited(position, removed); });
    connect(cmdFind, &QPushButton::clicked, this, &frmFind::cmdFind_Click);
    connect(cmdReplace, &QPushButton::clicked, this, &frmFind::cmdReplace_Click);
    connect(cmdAll, &QPushButton::clicked, this, &frmFind::cmdAll_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(optThisDoc, &QRadioButton::clicked, this, &frmFind::optThisDoc_Click);
    connect(optAllDocs, &QRadioButton::clicked, this, &frmFind::optAllDocs_Click);
    connect(optSel, &QRadioButton::clicked, this, &frmFind::optSel_Click);
}

void frmFind::fitCaptions()
{
    // The design's sizes suit its own font; where the fonts installed here are wider, the
    // window grows across as a whole so that no caption is cut off.
    double scale = 1.0;
    for (QWidget *item : findChildren<QWidget *>()) {
        if (qobject_cast<QLabel *>(item) || qobject_cast<QAbstractButton *>(item))
            scale = std::max(scale, double(item->sizeHint().width()) / item->width());
    }
    scale = std::min(scale, 2.0);
    if (scale <= 1.0)
        return;
    for (QWidget *item : findChildren<QWidget *>()) {
        const QRect place = item->geometry();
        item->setGeometry(
                int(place.x() * scale), place.y(), int(place.width() * scale), place.height());
    }
    setFixedSize(int(width() * scale), height());
}

SearchQuery frmFind::query() const
{
    SearchQuery q;
    q.find = m_find;
    q.matchCase = chkCase->isChecked();
    q.wholeWords = chkWhole->isChecked();
    q.scope = optAllDocs->isChecked() ? SearchScope::AllDocuments
              : optSel->isChecked()   ? SearchScope::Selection
                                      : SearchScope::ThisDocument;
    return q;
}

void frmFind::setFindText(const SearchText &text)
{
    txtFind->setPlainText(text.boxText());
    // Should the box hold a character otherwise than given, what it shows counts.
    m_find = text.edited(typedText(txtFind), SearchText::kWhole, SearchText::kWhole);
}

SearchText frmFind::replaceText() const
{
    return SearchText(typedText(txtReplace));
}

void frmFind::txtFind_Edited(int position, int removed)
{
    // Typed text replaces the characters the edit touched; the others keep the bytes
    // they stand for.
    const qsizetype oldLength = m_find.boxText().size();
    m_find = m_find.edited(typedText(txtFind), position, oldLength - position - removed);
}

void frmFind::txtFind_Change()
{
    const bool any = !txtFind->document()->isEmpty();
    for (QPushButton *item : {cmdAll, cmdFind, cmdReplace})
        item->setEnabled(any);
}

void frmFind::setReplaceMode(bool on)
{
    for (QWidget *item : {static_cast<QWidget *>(cmdAll),
                          static_cast<QWidget *>(lblReplace),
                          static_cast<QWidget *>(txtReplace)})
        item->setVisible(on);
    setAccessibleName(on ? QStringLiteral("Replace") : QStringLiteral("Find"));
}

void frmFind::ShowForm(bool replaceMode)
{
    setReplaceMode(replaceMode);
    SearchState &state = engine.state;
    state.SelPending = false;
    state.Wrapped = 0;
    optAllDocs->setEnabled(engine.DocumentCount() >= 2);
    frmChild *active = m_frame.ActiveDocument();
    if (!active)
        return;
    TextEditor *text = active->Text1;
    state.Txt1 = text;
    state.TopDoc = text;
    optSel->setEnabled(text->SelLength() > 0);
    state.StartPos = text->SelStart() + 1;
    state.DocWindowState = windowStateCode(*active);
    state.Till = text->Length();
    if (text->SelLength() > 0) {
        setFindText(SearchText::fromDocument(text->SelText(), *text));
        if (m_find.characterCount() > kLongestFindSelection) {
            optSel->setChecked(true);
            optSel_Click();
        }
    }
    const bool terminal = text->FontName() == QLatin1String("Terminal");
    const QFont boxFont = designFont(
            terminal ? QStringLiteral("Terminal") : QStringLiteral("Tahoma"), terminal ? 9 : 8);
    txtFind->setFont(boxFont);
    txtReplace->setFont(boxFont);

    // Placement: at the frame's corner, below the toolbars' row when they would cover it.
    const bool mainToolbarShown = m_frame.tlbMain->isVisibleTo(&m_frame);
    int shown = (mainToolbarShown ? 1 : 0) + (m_frame.tlbHtml->isVisibleTo(&m_frame) ? 1 : 0)
                + (windowStateCode(*active) == 0 ? 1 : 0);
    if (shown == 0) {
        m_frame.tlbMain->setVisible(true);
        shown = 1;
    }
    move(m_frame.frameGeometry().topLeft() + QPoint(0, shown > 1 ? 300 / 15 : 0));

    exec();

    m_frame.tlbMain->setVisible(mainToolbarShown);
    optThisDoc->setChecked(true);
    optThisDoc_Click();
    if (state.Txt1)
        state.Txt1->SetFocus();
}

void frmFind::cmdFind_Click()
{
    SearchState &state = engine.state;
    // Txt1 is empty when its document was closed: the search step then goes on without it.
    if (state.SelPending && state.Txt1)
        state.Txt1->SetSelLength(0);
    state.SelPending = false;
    if (!optSel->isChecked())
        optSel->setEnabled(false);
    engine.SearchNext(query());
    if (state.StartPos != 0)
        return;
    inform(QStringLiteral("Finished searching the specified region."));
    state.Txt1 = state.TopDoc;
    state.NextDoc = -1;
    if (!isVisible()) {
        if (state.Txt1)
            state.Txt1->SetFocus();
    } else {
        renewScope();
    }
}

void frmFind::renewScope()
{
    if (optAllDocs->isChecked()) {
        optAllDocs_Click();
    } else if (optSel->isChecked()) {
        optThisDoc->setChecked(true);
        optThisDoc_Click();
        optSel->setEnabled(false);
    }
}

void frmFind::collapseUnlessHit()
{
    SearchState &state = engine.state;
    if (state.SelPending || !engine.SelectionIsFindText(query())) {
        state.Txt1->SetSelLength(0);
        state.SelPending = false;
    }
}

bool frmFind::replacementFits(const SearchQuery &query)
{
    if (ReplaceAll::replacementFits(engine, query, replaceText()))
        return true;
    // A Windows-1252 document would get '?' in place of what it cannot hold.
    inform(QStringLiteral("The replacement holds characters that a Windows-1252 document "
                          "cannot hold. Nothing was replaced."));
    return false;
}

void frmFind::cmdReplace_Click()
{
    SearchState &state = engine.state;
    if (txtReplace->isHidden()) {
        setReplaceMode(true);
        focusBox(txtReplace, Qt::OtherFocusReason);
        return;
    }
    if (!state.Txt1) {
        // Its document was closed: nothing to replace; the search goes on without it.
        cmdFind_Click();
        return;
    }
    SearchQuery thisDocument = query();
    thisDocument.scope = SearchScope::ThisDocument; // only the current hit is replaced
    if (!replacementFits(thisDocument))
        return;
    collapseUnlessHit();
    TextEditor &text = *state.Txt1;
    if (text.SelLength() > 0) {
        const qsizetype replaced = text.SelLength();
        const QByteArray replacement = replaceText().bytesFor(text).value_or(QByteArray());
        text.SetSelText(replacement);
        // The change in length of this replacement, whatever its size.
        const qsizetype change = replacement.size() - replaced;
        state.Till += change;
        if (state.Wrapped == 1)
            state.StartPos += change;
    }
    cmdFind_Click();
}

void frmFind::cmdAll_Click()
{
    SearchState &state = engine.state;
    if (!state.Txt1)
        return;
    const SearchQuery q = query();
    const SearchText replacement = replaceText();
    if (!replacementFits(q))
        return;
    state.StartPos = state.Txt1->SelStart() + 1;
    state.Wrapped = 0;
    collapseUnlessHit();
    if (!optSel->isChecked())
        optSel->setEnabled(false);
    Module1::SetBusy(m_frame, -1);
    // Esc and Cancel stop the run; nothing else in the window is taken while it goes
    // on, so no second command starts inside it.
    m_frame.busy().LetCancelThrough(this, cmdCancel);
    const qint64 count = ReplaceAll::Run(
            engine, q, replacement, m_frame.busy(), [this] { return isVisible(); });
    Module1::SetBusy(m_frame, 0);
    inform(QString::number(count) + QStringLiteral(" replacements made"));
    state.Txt1 = state.TopDoc;
    renewScope();
}

void frmFind::optThisDoc_Click()
{
    SearchState &state = engine.state;
    if (state.Txt1) {
        state.Till = state.Txt1->Length();
        if (state.Txt1->SelLength() == 0)
            optSel->setEnabled(false);
    }
    state.SelPending = false;
}

void frmFind::optAllDocs_Click()
{
    engine.state.NextDoc = engine.DocumentCount();
    engine.state.FirstDoc = engine.IndexOf(engine.state.Txt1);
    optThisDoc_Click();
}

void frmFind::optSel_Click()
{
    SearchState &state = engine.state;
    if (state.Txt1)
        state.Till = state.Txt1->SelStart() + state.Txt1->SelLength();
    state.SelPending = true;
}

// ---- messages and the caption strip -----------------------------------------------

void frmFind::inform(const QString &message)
{
    setCaptionColor(InactiveColor);
    m_frame.prompts().MsgBox(message, Prompts::Information);
    setCaptionColor(ActiveColor);
}

void frmFind::setCaptionColor(const QColor &color)
{
    CaptionColor = color;
    repaint(captionStrip());
}

QRect frmFind::captionStrip() const
{
    return QRect(width() - kStripWidth, 0, kStripWidth, height());
}

void frmFind::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(captionStrip(), CaptionColor);
    // The window has no frame of the window system's: a line marks its edge.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void frmFind::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange) {
        setCaptionColor(isActiveWindow() ? ActiveColor : InactiveColor);
        if (isActiveWindow())
            focusBox(txtFind, Qt::ActiveWindowFocusReason);
    }
    QDialog::changeEvent(event);
}

void frmFind::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton
        || !captionStrip().contains(event->position().toPoint())) {
        QDialog::mousePressEvent(event);
        return;
    }
    // The window system moves the window where it can; elsewhere (no window manager)
    // the window follows the mouse itself.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void frmFind::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void frmFind::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

// ---- the boxes ----------------------------------------------------------------------

void frmFind::focusBox(QPlainTextEdit *box, Qt::FocusReason reason)
{
    // Also when it has the focus already, and so takes no focus event.
    box->setFocus(reason);
    box->selectAll();
}

bool frmFind::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QPlainTextEdit *>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (box) {
            box->selectAll();
            const bool click = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
            m_focusClick = click ? box : nullptr;
        }
        break;
    case QEvent::KeyPress:
        if (box && boxKey(box, static_cast<QKeyEvent *>(event)))
            return true;
        break;
    case QEvent::Shortcut:
        if (static_cast<QShortcutEvent *>(event)->isAmbiguous())
            break;
        if (auto *label = qobject_cast<QLabel *>(watched)) {
            if (auto *buddy = qobject_cast<QPlainTextEdit *>(label->buddy())) {
                focusBox(buddy, Qt::ShortcutFocusReason);
                return true;
            }
        } else if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
            // An access key clicks its button at once, each time it is pressed: the
            // toolkit's own click comes 100 ms later and drops a press within them.
            if (button->isCheckable())
                button->setFocus(Qt::ShortcutFocusReason);
            button->click();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        mouseOnBox(watched, event);
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void frmFind::mouseOnBox(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // The press of a click that gave a box the focus lands on its text, not on a
        // scroll bar or elsewhere.
        m_selectOnRelease
                = m_focusClick && watched == m_focusClick->viewport() ? m_focusClick : nullptr;
        m_focusClick = nullptr;
        return;
    }
    if (!m_selectOnRelease || watched != m_selectOnRelease->viewport())
        return;
    // The box places the caret on the release: the text is selected after that.
    QMetaObject::invokeMethod(m_selectOnRelease, &QPlainTextEdit::selectAll, Qt::QueuedConnection);
    m_selectOnRelease = nullptr;
}

bool frmFind::boxKey(QPlainTextEdit *box, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // Ctrl+Enter writes a line break (the document's CR LF); Enter presses Find.
    if (event->modifiers() & Qt::ControlModifier) {
        box->insertPlainText(QStringLiteral("\n"));
    } else if (cmdFind->isEnabled()) {
        cmdFind->click();
    }
    return true;
}
