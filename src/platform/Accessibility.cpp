/*
 * Holds the shared Accessibility answer in a FacilitySlot whose fallback, NoAccessibility, reports
 * untrusted. Shared, SetDesktop and SetForTesting pass straight to that slot, and OpenSettings
 * opens the README section that SettingsUrl points at.
 */
#include "platform/Accessibility.h"

#include "platform/Bundle.h"
#include "platform/FacilitySlot.h"
#include "platform/Workspace.h"

#include <QGuiApplication>

namespace {

// A desktop that gave no answer lets nothing watch the mouse.
class NoAccessibility final : public Accessibility
{
public:
    bool IsProcessTrusted() override { return false; }
};

FacilitySlot<Accessibility, NoAccessibility> g_slot;
}

QUrl Accessibility::SettingsUrl()
{
    QUrl url = QUrl::fromLocalFile(Bundle::ReadmePath());
    url.setFragment(QStringLiteral("mouse-triggers"));
    return url;
}

void Accessibility::OpenSettings()
{
    // qobject_cast gives null both with no application and with a bare QCoreApplication, so a run
    // without a GUI never asks the workspace to open the page.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        Workspace::Shared().OpenUrl(SettingsUrl());
}

Accessibility &Accessibility::Shared() { return g_slot.Get(); }

void Accessibility::SetDesktop(Accessibility &(*desktop)()) { g_slot.SetDesktop(desktop); }

void Accessibility::SetForTesting(Accessibility *accessibility) { g_slot.SetForTesting(accessibility); }
