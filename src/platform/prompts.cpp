/*
 * Shows Qt dialogs for the Prompts interface. MsgBox decodes the style number into a button set,
 * an icon and a default button. It runs a modal QMessageBox and maps the clicked standard button
 * back to an Answer. InputBox wraps QInputDialog::getText. Both use the program's title when none
 * is given.
 */
#include "prompts.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

QtPrompts::QtPrompts(QWidget *parent)
    : m_parent(parent)
{}

int QtPrompts::MsgBox(const QString &prompt, int style, const QString &title)
{
    struct ButtonRow
    {
        QMessageBox::StandardButton button;
        Answer answer;
    };
    static const QList<QList<ButtonRow>> kButtonSets = {
            {{QMessageBox::Ok, OK}},
            {{QMessageBox::Ok, OK}, {QMessageBox::Cancel, Cancel}},
            {{QMessageBox::Abort, Abort},
             {QMessageBox::Retry, Retry},
             {QMessageBox::Ignore, Ignore}},
            {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}, {QMessageBox::Cancel, Cancel}},
            {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}},
            {{QMessageBox::Retry, Retry}, {QMessageBox::Cancel, Cancel}},
    };
    // The low three bits pick the button set; 6 and 7, which have none, fall to the last one,
    // RetryCancel.
    const int set = std::clamp(style & 7, 0, int(kButtonSets.size()) - 1);
    const QList<ButtonRow> &rows = kButtonSets[set];

    QMessageBox box(m_parent);
    box.setWindowTitle(title.isEmpty() ? defaultTitle() : title);
    // The program's texts break lines with CR; the box wants LF.
    QString shown = prompt;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    // Bits 4 to 6 pick the icon: 48 gives Warning, and a value with no case, such as 80, shows
    // none.
    switch (style & 0x70) {
    case Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    for (const ButtonRow &row : rows)
        box.addButton(row.button);
    // Bits 8 and 9 give the default's index, cut to the last button: YesNo + DefaultButton3 (4 +
    // 512) makes No the default.
    const int defaultIndex = std::min<int>((style >> 8) & 3, rows.size() - 1);
    box.setDefaultButton(rows[defaultIndex].button);
    // Esc answers with Cancel where there is one, as the desktop's message box does.
    for (const ButtonRow &row : rows) {
        if (row.answer == Cancel || rows.size() == 1)
            box.setEscapeButton(row.button);
    }
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const ButtonRow &row : rows) {
        if (row.button == clicked)
            return row.answer;
    }
    // When no listed button closed the box, a one-button box answers OK and any other answers
    // Cancel, even a set without Cancel.
    return rows.size() == 1 ? OK : Cancel;
}

QString QtPrompts::InputBox(const QString &prompt,
                            const QString &title,
                            const QString &defaultAnswer)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(m_parent,
                                                 title.isEmpty() ? defaultTitle() : title,
                                                 prompt,
                                                 QLineEdit::Normal,
                                                 defaultAnswer,
                                                 &ok);
    // A cancelled box gives a null QString, which callers see as empty, like a confirmed blank
    // answer.
    return ok ? answer : QString();
}

void QtPrompts::Beep()
{
    QApplication::beep();
}
