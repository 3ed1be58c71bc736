#pragma once

#include <functional>

class QWidget;

// Runs `act` on the next modal window once it is up: the modal loop that shows it runs the check. For tests that
// answer a real dialog the code under test opens with exec().
void WhenModal(std::function<void(QWidget *modal)> act);

// The same for the next pop-up (a menu opened with exec()).
void WhenPopup(std::function<void(QWidget *popup)> act);
