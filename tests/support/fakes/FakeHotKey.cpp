/*
 * Replaces the hot key service for its lifetime, logging each Register and Unregister call and
 * keeping the action for Press to run.
 */
#include "FakeHotKey.h"

FakeHotKey::FakeHotKey() { HotKey::SetForTesting(this); }

FakeHotKey::~FakeHotKey() { HotKey::SetForTesting(nullptr); }

bool FakeHotKey::Register(int keyCode, int modifiers, std::function<void()> pressed)
{
    Log.append(QStringLiteral("register %1:%2").arg(keyCode).arg(modifiers));
    // A refused registration drops the action, so a later Press does nothing.
    m_pressed = Accepts ? std::move(pressed) : nullptr;
    return Accepts;
}

void FakeHotKey::Unregister()
{
    Log.append(QStringLiteral("unregister"));
    m_pressed = nullptr;
}

void FakeHotKey::Press()
{
    if (m_pressed)
        m_pressed();
}
