#pragma once

#include "scripted_dialogs.h"
#include "scripted_prompts.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>

class frmChild;
class frmParent;

// A fresh, shown frame with scripted prompts and dialogs and a temporary settings place.
class TestFrame
{
public:
    TestFrame();
    ~TestFrame();

    frmParent &frame() { return *m_frame; }
    frmChild *newDocument();
    // The window of entry i.
    frmChild *document(int i);

    ScriptedPrompts *prompts;
    ScriptedDialogs *dialogs;
    QTemporaryDir dir; // for files a test makes

    // Writes bytes to a file in dir and returns its path.
    QString writeFile(const QString &name, const QByteArray &bytes);

private:
    std::unique_ptr<frmParent> m_frame;
};
