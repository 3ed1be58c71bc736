#pragma once

#include "WaitUntil.h"

#include "app/AppDelegate.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

// The whole program launched in this process, as main launches it. It ends with its holder, and the quitting it
// may have begun is then undone for the next test.
class InProcessProgram
{
public:
    InProcessProgram() = default;
    InProcessProgram(const InProcessProgram &) = delete;
    InProcessProgram &operator=(const InProcessProgram &) = delete;
    ~InProcessProgram()
    {
        m_delegate.reset();
        AppDelegate::ResetQuittingForTesting();
    }

    // Launches it from the event loop and waits until its launch has finished.
    ::testing::AssertionResult Launch()
    {
        m_delegate = std::make_unique<AppDelegate>();
        QTimer::singleShot(0, m_delegate.get(), [this] { m_delegate->DidFinishLaunching(); });
        if (!WaitUntil([this] { return m_delegate->LaunchFinished(); }))
            return ::testing::AssertionFailure() << "the launch did not finish";
        return ::testing::AssertionSuccess();
    }

    AppDelegate *operator->() const { return m_delegate.get(); }

private:
    std::unique_ptr<AppDelegate> m_delegate;
};
