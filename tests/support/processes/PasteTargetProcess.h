#pragma once

#include <QProcess>
#include <QString>

// The paste_target helper: another program's line edit, which reports its window and every change of its text.
// Started on construction, killed on destruction.
class PasteTargetProcess
{
public:
    PasteTargetProcess();
    ~PasteTargetProcess();
    PasteTargetProcess(const PasteTargetProcess &) = delete;
    PasteTargetProcess &operator=(const PasteTargetProcess &) = delete;

    // The helper's X window (an XID), 0 until it has said which it is.
    unsigned long Id();
    QString Text();

private:
    void ReadLines();

    QProcess m_process;
    unsigned long m_window = 0;
    QString m_text;
};
