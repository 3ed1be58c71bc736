#pragma once

#include <QComboBox>

// The windows' pop-up button. A closed pop-up never changes its value from the keyboard or the wheel (a plain
// QComboBox does, silently storing a choice): such keys open the list instead, as a desktop pop-up button
// does. Choices arrive only through activated(int); code that changes the selection emits nothing a handler
// listens to.
class PreviewPopup : public QComboBox
{
    Q_OBJECT
public:
    explicit PreviewPopup(QWidget *parent = nullptr);

    void hidePopup() override;

Q_SIGNALS:
    // After the list closed, chosen or not.
    void PopupHidden();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};
