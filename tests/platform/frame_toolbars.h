#pragma once

#include "editing/main_toolbar.h"
#include "html/html_toolbar.h"
#include "platform/toolbar.h"

#include <QList>

#include <utility>

// The frame's two toolbars as the frame builds them, for tests that go over every button.
class FrameToolbars
{
public:
    FrameToolbars()
    {
        MainToolbar::Build(m_main);
        HtmlToolbar::Build(m_html);
    }

    // Every button with a tip, named "toolbar:key" (the gaps between groups have none).
    QList<std::pair<QString, const QAction *>> Buttons() const
    {
        QList<std::pair<QString, const QAction *>> out;
        for (const Toolbar *toolbar : {&m_main, &m_html}) {
            for (const QString &key : toolbar->AllKeys()) {
                const QAction *button = toolbar->KnownButton(key);
                if (!button->toolTip().isEmpty())
                    out.append({toolbar->objectName() + QLatin1Char(':') + key, button});
            }
        }
        return out;
    }

private:
    Toolbar m_main{QStringLiteral("tlbMain")};
    Toolbar m_html{QStringLiteral("tlbHtml")};
};
