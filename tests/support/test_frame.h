#pragma once

#include "scripted_dialogs.h"
#include "scripted_prompts.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class BusyMode;
class QWidget;
class frmChild;
class frmParent;
struct DocInfo;

// Runs a long command with busy mode letting events through at every reading of its clock,
// and presses Esc on target at the pass-th event pass, as a user stopping it would. Returns
// the number of event passes the command made.
int pressEscAtEventPass(BusyMode &busy,
                        QWidget *target,
                        int pass,
                        const std::function<void()> &command);

// The bytes of a file, or "<unreadable>".
QByteArray contents(const QString &path);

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
    // Opens the file as File > Open does and returns the active window.
    frmChild *open(const QString &path);
    DocInfo &entryOf(frmChild *window);
    // A new document holding bytes put in by File > Insert (so that they keep the document's
    // encoding, whatever they are), with the given selection.
    frmChild *insertedDocument(const QByteArray &bytes, int selStart, int selLength);

    ScriptedPrompts *prompts;
    ScriptedDialogs *dialogs;
    QTemporaryDir dir; // for files a test makes

    // Writes bytes to a file in dir and returns its path.
    QString writeFile(const QString &name, const QByteArray &bytes);

private:
    std::unique_ptr<frmParent> m_frame;
};
