#pragma once

class QWidget;

// Moves a top-level window to the middle of the screen under the pointer (else the primary screen).
void CenterOnScreen(QWidget *window);
