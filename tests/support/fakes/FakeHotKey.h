#pragma once

#include "platform/HotKey.h"

#include <QStringList>

// Records registrations ("register 49:2048", "unregister"); Press() runs the registered action as the input
// thread would. Installs itself while it lives.
class FakeHotKey final : public HotKey
{
public:
    FakeHotKey();
    ~FakeHotKey() override;

    bool Register(int keyCode, int modifiers, std::function<void()> pressed) override;
    void Unregister() override;
    void Press();

    bool Accepts = true;
    QStringList Log;

private:
    std::function<void()> m_pressed;
};
