/*
 * Sets itself as the Accessibility instance through SetForTesting while alive and clears it on
 * destruction.
 */
#include "FakeAccessibility.h"

FakeAccessibility::FakeAccessibility(bool trusted)
    : Trusted(trusted)
{
    Accessibility::SetForTesting(this);
}

FakeAccessibility::~FakeAccessibility() { Accessibility::SetForTesting(nullptr); }
