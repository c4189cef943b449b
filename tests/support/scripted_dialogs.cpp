/*
 * Each request is appended to its list and answered by taking the front of its queue, so queued
 * answers are used in call order; help always succeeds.
 */
#include "scripted_dialogs.h"

std::optional<DialogBackend::FileAnswer> ScriptedDialogs::chooseFile(const FileRequest &request)
{
    fileRequests.append(request);
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

std::optional<DialogBackend::FontChoice> ScriptedDialogs::chooseFont(const FontChoice &initial)
{
    fontRequests.append(initial);
    return fontAnswers.isEmpty() ? std::nullopt : fontAnswers.takeFirst();
}

bool ScriptedDialogs::showHelp(const QString &helpFile, int command)
{
    Q_UNUSED(command);
    helpRequests.append(helpFile);
    return true;
}
