#pragma once

class QWidget;

// The popup panel never activates the program, so a question asked from it must come to the front by itself:
// shows the dialog application-modal, above other windows, raised and activated, ready for exec().
void BringDialogToFront(QWidget &dialog);
