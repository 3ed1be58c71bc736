#include "platform/DialogFront.h"

#include <QWidget>

void BringDialogToFront(QWidget &dialog)
{
    // Modal before it shows: exec() cannot make a window that is already shown modal.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}
