#pragma once

// What a screen reader learns of the panel's own views. The rows, headers and round buttons are painted, not
// built from Qt's controls, so without this they would be nameless clients with no role. GUI thread only.
class PanelAccessibility
{
public:
    // Registers the accessible interfaces of the panel's views with Qt; later calls do nothing.
    static void Install();
};
