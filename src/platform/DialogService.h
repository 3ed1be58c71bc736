#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// Small modal questions. Texts are always shown as plain text: they often carry file names and other outside
// text. Main thread only.
class DialogService
{
public:
    enum class AlertStyle { Default, Informational, Warning, Critical };

    struct Alert
    {
        // Default shows the application's icon; the others show the matching standard icon.
        AlertStyle Style = AlertStyle::Default;
        // Shown bold.
        QString Message;
        QString InformativeText;
        // A file or folder path, on its own line below the informative text, never broken over two lines.
        QString Path;
        // The first is the default button; Escape chooses the last.
        QStringList Buttons;
        // Shown below the texts (a text field, a pop-up), at its own size; its first text field gets the focus.
        // The caller keeps ownership: the dialog hands it back unparented before it returns.
        QWidget *Accessory = nullptr;
    };

    enum class FileMode {
        ExistingFile,
        ExistingFiles,
        // Folders only; several when Multiple is set.
        Directory,
        // A new or existing file's path; replacing an existing file is confirmed first.
        Save,
    };

    struct FileChoice
    {
        QString Title; // the window's caption; empty: the dialog's own
        QString StartFolder; // empty: the dialog's own choice
        QStringList NameFilters; // "Applications (*.desktop)"; empty: every file
        QString AcceptLabel; // the confirm button's title; empty: the desktop's
        FileMode Mode = FileMode::ExistingFile;
        bool Multiple = false;
        QString ProposedName; // Save: the file name offered
    };

    // Installed applications to choose from, by the names and icons their desktop entries give, with a way out
    // to any desktop file or program ("Other…").
    struct AppChoice
    {
        QString Title; // the window's caption
        QString AcceptLabel; // the confirm button's title
        bool Multiple = false;
    };

    // First button of an alert's answer, as the platform numbers them.
    static constexpr int FirstButton = 1000;

    virtual ~DialogService() = default;

    // Runs the alert modally; the answer is FirstButton + the index of the chosen button.
    virtual int RunAlert(const Alert &alert) = 0;
    // Lets the user choose paths as the choice says; none when cancelled. The base answers none, so a fake
    // that does not care never opens a real dialog.
    virtual std::optional<QStringList> ChoosePaths(const FileChoice &choice);
    // One existing file, or one folder (the choice's mode and Multiple are not looked at); none when cancelled.
    // The base answers none.
    virtual std::optional<QString> ChooseFile(const FileChoice &choice);
    virtual std::optional<QString> ChooseFolder(const FileChoice &choice);
    // The paths of the chosen applications' desktop entries (or of the file chosen through "Other…"); none when
    // cancelled. The base answers none.
    virtual std::optional<QStringList> ChooseApplications(const AppChoice &choice);

    static DialogService &Shared();
    // Replaces the shared service (tests); nullptr restores the desktop's. The caller keeps ownership.
    static void SetForTesting(DialogService *service);
};
