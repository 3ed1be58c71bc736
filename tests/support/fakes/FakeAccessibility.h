#pragma once

#include "platform/Accessibility.h"

#include <atomic>

// Answers trusted or not as told, and counts requests to open the settings. Installs itself while it lives.
class FakeAccessibility final : public Accessibility
{
public:
    explicit FakeAccessibility(bool trusted = true);
    ~FakeAccessibility() override;

    bool IsProcessTrusted() override { return Trusted.load(); }
    void OpenSettings() override { ++OpenCount; }

    std::atomic<bool> Trusted;
    std::atomic<int> OpenCount { 0 };
};
