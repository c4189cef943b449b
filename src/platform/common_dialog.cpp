#include "common_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>

namespace {

// The help window; Esc closes it.
class HelpWindow : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QTextBrowser::keyPressEvent(e);
    }
};

// Where a help window of the given size goes, its frame's top left corner: beside the
// frame where the screen has room for it, otherwise centred on the frame but below the
// frame's menus, so that it covers neither the menus nor, where it can, the documents.
QPoint helpPlace(const QWidget &frame, const QSize &size)
{
    const QRect outer = frame.frameGeometry();
    const QRect inner = frame.geometry();
    const QScreen *screen = frame.screen();
    const QRect area = screen ? screen->availableGeometry() : outer;
    // The help window gets the same decorations as the frame.
    const QSize whole = size.grownBy(QMargins(inner.left() - outer.left(),
                                              inner.top() - outer.top(),
                                              outer.right() - inner.right(),
                                              outer.bottom() - inner.bottom()));
    const auto within
            = [](int value, int low, int high) { return std::max(low, std::min(value, high)); };
    const int top = within(outer.top(), area.top(), area.bottom() + 1 - whole.height());
    if (outer.right() + whole.width() <= area.right())
        return {outer.right() + 1, top};
    if (outer.left() - whole.width() >= area.left())
        return {outer.left() - whole.width(), top};
    int menusBottom = inner.top();
    if (const auto *main = qobject_cast<const QMainWindow *>(&frame); main && main->menuWidget())
        menusBottom = main->menuWidget()->mapToGlobal(QPoint(0, main->menuWidget()->height())).y();
    const QPoint centred = outer.center() - QPoint(whole.width() / 2, whole.height() / 2);
    return {within(centred.x(), area.left(), area.right() + 1 - whole.width()),
            within(std::max(centred.y(), menusBottom),
                   area.top(),
                   area.bottom() + 1 - whole.height())};
}

} // namespace

QtDialogBackend::QtDialogBackend(QWidget *parent)
    : m_parent(parent)
{}

std::optional<DialogBackend::FileAnswer> QtDialogBackend::chooseFile(const FileRequest &request)
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (request.save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else
        dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                                               : QFileDialog::ExistingFile);
    // The program asks its own question about replacing a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(request.nameFilters);
    if (request.filterIndex >= 0 && request.filterIndex < request.nameFilters.size())
        dialog.selectNameFilter(request.nameFilters[request.filterIndex]);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return FileAnswer{dialog.selectedFiles(),
                      int(request.nameFilters.indexOf(dialog.selectedNameFilter()))};
}

std::optional<DialogBackend::FontChoice> QtDialogBackend::chooseFont(const FontChoice &initial)
{
    QFont font(initial.name);
    if (initial.size > 0)
        font.setPointSizeF(initial.size);
    font.setBold(initial.bold);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, m_parent);
    if (!ok)
        return std::nullopt;
    return FontChoice{chosen.family(), chosen.pointSizeF(), chosen.bold()};
}

bool QtDialogBackend::showHelp(const QString &helpFile, int command)
{
    Q_UNUSED(command); // the viewer always opens at the contents
    QFile file(helpFile);
    if (!QFileInfo(helpFile).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    file.close();
    // One help window: a second request brings the open one back to the front, at the
    // contents, rather than stack up copies.
    if (!m_viewer) {
        // A window of the frame's own: when the frame closes the program ends, the help
        // with it, rather than keep running for a help window alone. As a dialog the
        // window manager keeps it above the frame, and it shows without taking the
        // keyboard, which stays in the document the user was typing in.
        m_viewer = new HelpWindow(m_parent);
        m_viewer->setWindowFlags(Qt::Dialog | Qt::WindowMinMaxButtonsHint
                                 | Qt::WindowCloseButtonHint);
        m_viewer->setAttribute(Qt::WA_ShowWithoutActivating);
        m_viewer->setAttribute(Qt::WA_DeleteOnClose);
        m_viewer->setWindowTitle(QStringLiteral("Quillix Help"));
        m_viewer->setOpenExternalLinks(true);
        m_viewer->resize(640, 480);
        if (m_parent)
            m_viewer->move(helpPlace(*m_parent->window(), m_viewer->size()));
    }
    // At the contents: the file's top, wherever its links had led.
    m_viewer->setSource(QUrl::fromLocalFile(helpFile));
    m_viewer->verticalScrollBar()->setValue(0);
    m_viewer->setWindowState(m_viewer->windowState() & ~Qt::WindowMinimized);
    m_viewer->show();
    m_viewer->raise();
    return true;
}

QTextBrowser *QtDialogBackend::helpViewer() const
{
    return m_viewer;
}

CommonDialog::CommonDialog(std::unique_ptr<DialogBackend> backend)
    : m_backend(std::move(backend))
{}

CommonDialog::~CommonDialog() = default;

void CommonDialog::setBackend(std::unique_ptr<DialogBackend> backend)
{
    m_backend = std::move(backend);
}

QStringList CommonDialog::qtNameFilters(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // The description may already name its patterns: keep only the words.
        const qsizetype paren = description.indexOf(QLatin1Char('('));
        if (paren >= 0)
            description = description.left(paren).trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return out;
}

int CommonDialog::showFile(bool save)
{
    DialogBackend::FileRequest request;
    request.save = save;
    request.nameFilters = qtNameFilters(Filter);
    request.filterIndex = FilterIndex - 1;
    request.mustExist = Flags & cdlOFNFileMustExist;
    request.multiSelect = !save && (Flags & cdlOFNAllowMultiselect);
    const QString initial = FileName.section(QChar(0), 0, 0);
    const qsizetype slash = initial.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        request.directory = initial.left(slash + 1);
        request.fileName = initial.mid(slash + 1);
    } else {
        request.fileName = initial;
    }
    const auto answer = m_backend->chooseFile(request);
    if (!answer || answer->paths.isEmpty())
        return cdlCancel;
    if (answer->filterIndex >= 0)
        FilterIndex = answer->filterIndex + 1;
    if (answer->paths.size() == 1) {
        FileName = answer->paths.first();
        return 0;
    }
    // Several files: the directory, then each name, separated by NULs.
    QStringList parts{QFileInfo(answer->paths.first()).absolutePath()};
    for (const QString &path : answer->paths)
        parts << QFileInfo(path).fileName();
    FileName = parts.join(QChar(0));
    return 0;
}

int CommonDialog::ShowOpen()
{
    return showFile(false);
}

int CommonDialog::ShowSave()
{
    return showFile(true);
}

int CommonDialog::ShowFont()
{
    const auto chosen = m_backend->chooseFont({FontName, FontSize, FontBold});
    if (!chosen)
        return cdlCancel;
    FontName = chosen->name;
    FontSize = chosen->size;
    FontBold = chosen->bold;
    return 0;
}

int CommonDialog::ShowHelp()
{
    return m_backend->showHelp(HelpFile, HelpCommand) ? 0 : cdlHelpFailed;
}
