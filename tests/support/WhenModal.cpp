/*
 * Waits for the next modal window or pop-up by posting a zero-delay check that re-posts itself
 * until the finder returns a widget.
 */
#include "WhenModal.h"

#include <QApplication>
#include <QTimer>

namespace {

void WhenFound(QWidget *(*find)(), std::function<void(QWidget *)> act)
{
    // A zero-delay timer runs on the next event-loop pass, including the nested loop that exec()
    // starts, so the check runs while the dialog is up.
    QTimer::singleShot(0, [find, act] {
        QWidget *found = find();
        if (!found) {
            WhenFound(find, act);
            return;
        }
        act(found);
    });
}

}

void WhenModal(std::function<void(QWidget *)> act) { WhenFound(&QApplication::activeModalWidget, std::move(act)); }

void WhenPopup(std::function<void(QWidget *)> act) { WhenFound(&QApplication::activePopupWidget, std::move(act)); }
