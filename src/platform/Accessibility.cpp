#include "platform/Accessibility.h"

#include "platform/Bundle.h"
#include "platform/x11/X11Accessibility.h"

#include <atomic>

namespace {
std::atomic<Accessibility *> g_override { nullptr };
}

QUrl Accessibility::SettingsUrl()
{
    QUrl url = QUrl::fromLocalFile(Bundle::ReadmePath());
    url.setFragment(QStringLiteral("mouse-triggers"));
    return url;
}

Accessibility &Accessibility::Shared()
{
    if (Accessibility *fake = g_override.load())
        return *fake;
    return X11Accessibility::Instance();
}

void Accessibility::SetForTesting(Accessibility *accessibility) { g_override.store(accessibility); }
