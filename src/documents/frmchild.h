#pragma once

#include <QMdiSubWindow>

class ChildMenus;
class TextEditor;
class frmParent;

// A document window: one text editor filling the window, its own menus, a caption and
// the Tag that names its entry in the document table.
class frmChild : public QMdiSubWindow
{
    Q_OBJECT

public:
    explicit frmChild(frmParent &frame);

    frmParent &Frame() const { return m_frame; }

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    QString Tag() const { return m_tag; }
    void SetTag(const QString &tag) { m_tag = tag; }

    // Lets the next close go ahead without asking again (the frame has asked already).
    void ApproveClose() { m_closeApproved = true; }

    // The line display on the menu bar: the caret's line, and no character code.
    void ShowLineDisplay();

    TextEditor *Text1;
    ChildMenus *menus;
    // The user agreed to overtype mode with the Insert key.
    bool Overtype = false;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void wireMenus();
    void Text1_Change();

    frmParent &m_frame;
    QString m_caption;
    QString m_tag;
    bool m_closeApproved = false;
};
