/*
 * Records each call from the program in public fields, keeping every title in Titles and counting
 * icon changes.
 */
#include "FakeStatusItem.h"

#include <QMenu>

void FakeStatusItem::SetIcon(const QIcon &icon)
{
    Icon = icon;
    ++IconCount;
}

void FakeStatusItem::SetTitle(const QString &title, int imagePosition)
{
    Title = title;
    ImagePosition = imagePosition;
    Titles << title;
}

void FakeStatusItem::SetMenu(QMenu *menu) { Menu = menu; }
