#pragma once

#include "platform/DialogService.h"
#include "platform/Workspace.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;

// A small window listing the installed applications by name and icon, sorted, narrowed as the user types; "Other…"
// picks any desktop file or program instead. Main thread only.
class ApplicationChooser final : public QDialog
{
    Q_OBJECT

public:
    ApplicationChooser(const DialogService::AppChoice &choice, const QList<Workspace::InstalledApp> &apps,
                       QWidget *parent = nullptr);

    // Runs the chooser modally over the installed applications.
    static std::optional<QStringList> Run(const DialogService::AppChoice &choice);

    // The chosen paths once the dialog was accepted.
    const QStringList &Chosen() const { return m_chosen; }

    QLineEdit *Filter = nullptr;
    QListWidget *List = nullptr;
    QPushButton *Other = nullptr;
    QPushButton *Accept = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ApplyFilter(const QString &text);
    void AcceptSelection();
    void ChooseOther();

    QStringList m_chosen;
};
