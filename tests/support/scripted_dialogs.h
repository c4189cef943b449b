#pragma once

#include "platform/common_dialog.h"

#include <QList>

// Answers the common dialog's requests from queues and records the requests. An empty
// queue answers like Cancel.
class ScriptedDialogs : public DialogBackend
{
public:
    std::optional<FileAnswer> chooseFile(const FileRequest &request) override;
    std::optional<FontChoice> chooseFont(const FontChoice &initial) override;
    bool showHelp(const QString &helpFile, int command) override;

    QList<FileRequest> fileRequests;
    QList<std::optional<FileAnswer>> fileAnswers;
    QList<FontChoice> fontRequests;
    QList<std::optional<FontChoice>> fontAnswers;
    QStringList helpRequests;
};
