/*
 * Each call appends a Record before answering, so records keeps prompts and beeps in call order.
 */
#include "scripted_prompts.h"

int ScriptedPrompts::MsgBox(const QString &prompt, int style, const QString &title)
{
    records.append({Record::Message, prompt, style, title.isEmpty() ? defaultTitle() : title, {}});
    if (!messageAnswers.isEmpty())
        return messageAnswers.takeFirst();
    // Only the low three bits of style are compared, so other flags do not change the default
    // answer.
    return (style & 7) == OKOnly ? OK : Cancel;
}

QString ScriptedPrompts::InputBox(const QString &prompt,
                                  const QString &title,
                                  const QString &defaultAnswer)
{
    records.append(
            {Record::Input, prompt, 0, title.isEmpty() ? defaultTitle() : title, defaultAnswer});
    return inputAnswers.isEmpty() ? QString() : inputAnswers.takeFirst();
}

void ScriptedPrompts::Beep()
{
    records.append({Record::Beep, {}, 0, {}, {}});
}
