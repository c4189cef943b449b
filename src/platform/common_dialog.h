#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QTextBrowser;
class QWidget;

// What the Open, Save As, Font and Help requests hand to the dialogs, and what comes back.
// The real backend shows Qt's dialogs; tests install a scripted one.
class DialogBackend
{
public:
    struct FileRequest
    {
        bool save = false;
        QString directory;
        QString fileName;        // proposed name or a pattern such as *.html
        QStringList nameFilters; // Qt's form: "Description (*.a *.b)"
        int filterIndex = 0;     // 0-based
        bool mustExist = false;
        bool multiSelect = false;
    };
    struct FileAnswer
    {
        QStringList paths; // absolute
        int filterIndex = 0;
    };
    struct FontChoice
    {
        QString name;
        double size = 0;
        bool bold = false;
    };

    virtual ~DialogBackend() = default;
    // nullopt when the user cancelled.
    virtual std::optional<FileAnswer> chooseFile(const FileRequest &request) = 0;
    virtual std::optional<FontChoice> chooseFont(const FontChoice &initial) = 0;
    // False when the help file could not be shown.
    virtual bool showHelp(const QString &helpFile, int command) = 0;
};

class QtDialogBackend : public DialogBackend
{
public:
    explicit QtDialogBackend(QWidget *parent);

    std::optional<FileAnswer> chooseFile(const FileRequest &request) override;
    std::optional<FontChoice> chooseFont(const FontChoice &initial) override;
    bool showHelp(const QString &helpFile, int command) override;

    // The help window while it is open.
    QTextBrowser *helpViewer() const;

private:
    QWidget *m_parent;
    QPointer<QTextBrowser> m_viewer;
};

// The frame's one common dialog. Its settings stay from one request to the next; each
// Show... returns 0, or an error number (Cancel is cdlCancel and changes nothing).
class CommonDialog
{
public:
    enum Error { cdlCancel = 32755, cdlHelpFailed = 32751 };
    enum FileFlags {
        cdlOFNHideReadOnly = 0x4,
        cdlOFNAllowMultiselect = 0x200,
        cdlOFNFileMustExist = 0x1000,
        cdlOFNExplorer = 0x80000,
    };

    explicit CommonDialog(std::unique_ptr<DialogBackend> backend);
    ~CommonDialog();

    void setBackend(std::unique_ptr<DialogBackend> backend);
    DialogBackend &backend() const { return *m_backend; }

    // "Description|patterns|Description|patterns", patterns separated by ';'.
    QString Filter;
    int FilterIndex = 0; // 1-based
    int Flags = 0;
    // One path; after a multiple selection: the directory, NUL, then the names
    // separated by NULs.
    QString FileName;
    QString FontName;
    double FontSize = 0;
    bool FontBold = false;
    QString HelpFile;
    int HelpCommand = 0;

    int ShowOpen();
    int ShowSave();
    int ShowFont();
    int ShowHelp();

    // The Qt form of Filter's pairs.
    static QStringList qtNameFilters(const QString &filter);

private:
    int showFile(bool save);

    std::unique_ptr<DialogBackend> m_backend;
};
