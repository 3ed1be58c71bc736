#include "Services/Alert.h"

#include "platform/DialogService.h"
#include "platform/MainThread.h"

void Alert::Run() const
{
    DialogService::Alert alert;
    switch (Style) {
    case WarningStyle: alert.Style = DialogService::AlertStyle::Warning; break;
    case CriticalStyle: alert.Style = DialogService::AlertStyle::Critical; break;
    default: alert.Style = DialogService::AlertStyle::Informational; break;
    }
    alert.Message = MessageText;
    alert.InformativeText = InformativeText;
    alert.Buttons = { ButtonTitle };
    MainThread::Post([alert] { DialogService::Shared().RunAlert(alert); });
}
