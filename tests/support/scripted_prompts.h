#pragma once

#include "platform/prompts.h"

#include <QList>
#include <QStringList>

// Records every prompt and answers from queues. A message box without a queued answer
// is answered with OK when it has only that button, otherwise with Cancel; an input box
// without one is cancelled.
class ScriptedPrompts : public Prompts
{
public:
    struct Record
    {
        enum Kind { Message, Input, Beep } kind;
        QString prompt;
        int style = 0;
        QString title;
        QString defaultAnswer;
    };

    int MsgBox(const QString &prompt, int style, const QString &title) override;
    QString InputBox(const QString &prompt,
                     const QString &title,
                     const QString &defaultAnswer) override;
    void Beep() override;

    QList<Record> records;
    QList<int> messageAnswers;
    QStringList inputAnswers;
};
