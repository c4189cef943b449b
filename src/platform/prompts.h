#pragma once

#include <QString>

class QWidget;

// Message box, input box and beep. Every question the program asks goes through this
// service, so tests can install a scripted one that records the prompts and answers
// from a queue.
class Prompts
{
public:
    // Buttons, icon and default button of a message box, combined by adding them.
    enum Style {
        OKOnly = 0,
        OKCancel = 1,
        AbortRetryIgnore = 2,
        YesNoCancel = 3,
        YesNo = 4,
        RetryCancel = 5,
        Critical = 16,
        Question = 32,
        Exclamation = 48,
        Information = 64,
        DefaultButton2 = 256,
        DefaultButton3 = 512,
    };
    // The button that closed a message box.
    enum Answer { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

    static QString defaultTitle() { return QStringLiteral("Quillix"); }

    virtual ~Prompts() = default;

    // An empty title stands for the program's title.
    virtual int MsgBox(const QString &prompt, int style = OKOnly, const QString &title = {}) = 0;
    // The answer typed, or the empty text when the box was cancelled.
    virtual QString InputBox(const QString &prompt,
                             const QString &title = {},
                             const QString &defaultAnswer = {})
            = 0;
    virtual void Beep() = 0;
};

// The real dialogs, parented to the given window.
class QtPrompts : public Prompts
{
public:
    explicit QtPrompts(QWidget *parent);

    int MsgBox(const QString &prompt, int style, const QString &title) override;
    QString InputBox(const QString &prompt,
                     const QString &title,
                     const QString &defaultAnswer) override;
    void Beep() override;

private:
    QWidget *m_parent;
};
