/*
 * Builds a shown frame whose prompts and dialogs are scripted and whose settings and files live in
 * a temporary directory. The frame owns the scripted objects, so the prompts and dialogs pointers
 * are valid only while it lives; answers must be queued on them before a command asks.
 */
#include "test_frame.h"

#include "documents/doc_table.h"
#include "documents/document_files.h"
#include "documents/frmchild.h"
#include "documents/new_document.h"
#include "frame/frmparent.h"
#include "platform/busy_mode.h"
#include "platform/text_editor.h"

#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTimer>

TestFrame::TestFrame()
{
    // Settings the frame writes when it closes stay in this test's own directory.
    // QSettings reads the environment once per process, so it is told directly too.
    const QString config = dir.filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    // Created only after the settings path is set, so the frame reads and writes this test's
    // settings.
    m_frame = std::make_unique<frmParent>();
    auto scriptedPrompts = std::make_unique<ScriptedPrompts>();
    prompts = scriptedPrompts.get();
    m_frame->setPrompts(std::move(scriptedPrompts));
    auto scriptedDialogs = std::make_unique<ScriptedDialogs>();
    dialogs = scriptedDialogs.get();
    m_frame->cdlDlg1.setBackend(std::move(scriptedDialogs));
    m_frame->show();
    QApplication::setActiveWindow(m_frame.get());
}

// Defined here, where frmParent is complete; m_frame, declared after dir, is destroyed first, so
// settings written on close land in dir before it is removed.
TestFrame::~TestFrame() = default;

frmChild *TestFrame::newDocument()
{
    return Module1::NewDocument(*m_frame);
}

frmChild *TestFrame::document(int i)
{
    return m_frame->module().Docs[i].Frm;
}

QString TestFrame::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A failed open or short write aborts the run instead of leaving a wrong file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

frmChild *TestFrame::open(const QString &path)
{
    Module1::OpenDocument(*m_frame, path);
    return m_frame->ActiveDocument();
}

DocInfo &TestFrame::entryOf(frmChild *window)
{
    return m_frame->module().Docs[m_frame->module().Docs.IndexOf(window)];
}

frmChild *TestFrame::insertedDocument(const QByteArray &bytes, int selStart, int selLength)
{
    frmChild *window = newDocument();
    // Queued before Insert asks for a file; each call rewrites the file named inserted.
    dialogs->fileAnswers.append(
            DialogBackend::FileAnswer{{writeFile(QStringLiteral("inserted"), bytes)}, 0});
    DocumentFiles::Insert(*window);
    window->Text1->SetSelStart(selStart);
    window->Text1->SetSelLength(selLength);
    return window;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

int pressEscAtEventPass(BusyMode &busy,
                        QWidget *target,
                        int pass,
                        const std::function<void()> &command)
{
    busy.SetEventInterval(std::chrono::milliseconds(0));
    int passes = 0;
    QTimer esc;
    esc.setInterval(0);
    // The timer fires once per event pass; on the pass-th it stops and sends Esc, so the count
    // returned is pass if reached, else the passes seen.
    QObject::connect(&esc, &QTimer::timeout, &esc, [&] {
        if (++passes == pass) {
            esc.stop();
            QTest::keyClick(target, Qt::Key_Escape);
        }
    });
    esc.start();
    command();
    esc.stop();
    return passes;
}
