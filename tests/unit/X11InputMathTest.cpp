/*
 * Unit tests for the X11 input helpers in two groups. The first checks button mapping between
 * CoreGraphics and X numbering, and MotionTracker turning raw and device motion events into screen
 * positions. The second checks turning Carbon modifiers and key codes into X masks and keysyms
 * through a modifier map. Each motion case starts a fresh tracker at (200, 200) on a 1280×1024
 * screen and feeds its steps in order, because what a step returns depends on the ones before it.
 */
#include "platform/x11/X11KeyTranslation.h"
#include "platform/x11/X11PointerMath.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

namespace {

using X11PointerMath::Axis;
using X11PointerMath::DeviceAxes;
using X11PointerMath::MotionTracker;

TEST(X11PointerMath, CoreGraphicsButtonsMapPastTheWheel)
{
    // Pairs of CoreGraphics button and expected X button. CoreGraphics buttons 3 to 6 land on X
    // buttons 8 to 11, past X's wheel buttons 4 to 7, and 1 and 7 have no X button. Only nonzero
    // results are checked in reverse, since 0 means "no button".
    const std::pair<int, int> cases[]
        = { { 0, 0 }, { 1, 0 }, { 2, 2 }, { 3, 8 }, { 4, 9 }, { 5, 10 }, { 6, 11 }, { 7, 0 } };
    for (const auto &[coreGraphics, x] : cases) {
        EXPECT_EQ(X11PointerMath::XButtonForCoreGraphics(coreGraphics), x) << coreGraphics;
        if (x) {
            EXPECT_EQ(X11PointerMath::CoreGraphicsButtonForX(x), coreGraphics);
        }
    }
    // Wheel buttons must not turn back into a CoreGraphics button.
    for (int wheel : { 4, 5, 6, 7 })
        EXPECT_EQ(X11PointerMath::CoreGraphicsButtonForX(wheel), 0);
}

TEST(X11PointerMath, MotionIsMeasuredPerSlaveDevice)
{
    const DeviceAxes relative {};
    // Both axes span 0..65535, so a value v scales to v / 65535 times the screen size; 32767.5
    // gives 640 across 1280.
    const DeviceAxes ranged { Axis { true, 0, 65535 }, Axis { true, 0, 65535 } };
    const QSizeF screen(1280, 1024);
    struct Step
    {
        bool Raw;
        DeviceAxes Axes;
        std::optional<double> X, Y;
        // None when the event is held back or ignored.
        std::optional<QPointF> Expected;
    };
    struct Case
    {
        const char *Name;
        double PixelRatio;
        std::vector<Step> Steps;
    };
    // Empty expectation for steps the tracker holds back.
    const std::optional<QPointF> nothing;
    // clang-format off
    const Case cases[] = {
        { "a relative device's motion valuators are screen positions; its raw deltas are not added", 1,
          { { true, relative, 3, 0, nothing }, { false, relative, 203, 200, QPointF(203, 200) },
            { true, relative, 3, 0, nothing }, { true, relative, 3, 0, nothing },
            { false, relative, 206, std::nullopt, QPointF(206, 200) } } },
        { "absolute raw values (XTest absolute motion, nested servers) are never summed", 1,
          { { true, relative, 203, 200, nothing }, { false, relative, 203, 200, QPointF(203, 200) },
            { true, relative, 260, 200, nothing } } },
        { "XTest relative motion: the device's own position wins over the raw delta", 1,
          { { true, relative, 4, 4, nothing }, { false, relative, 204, 204, QPointF(204, 204) } } },
        { "a device whose motion events are starved falls back to summing raw deltas", 1,
          { { true, relative, 3, 0, nothing }, { true, relative, 3, 4, QPointF(206, 204) },
            { true, relative, 1, 0, QPointF(207, 204) } } },
        { "an absolute ranged device is scaled to the screen, starved or not", 1,
          { { true, ranged, 32767.5, 32767.5, nothing }, { true, ranged, 65535, 0, QPointF(1280, 0) },
            { false, ranged, 32767.5, std::nullopt, QPointF(640, 0) } } },
        { "positions are reported in device-independent pixels", 2,
          { { false, relative, 210, 200, QPointF(105, 100) }, { false, ranged, 0, 65535, QPointF(0, 512) } } },
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        MotionTracker tracker;
        // Start position and screen size, with the pixel ratio divided out of reported positions.
        // For example, (210, 200) at ratio 2 gives (105, 100), and a ranged y of 65535 gives 1024
        // / 2 = 512.
        tracker.Reset({ 200, 200 }, screen, c.PixelRatio);
        for (const Step &step : c.Steps) {
            // Every step uses device 7, so all of a case's events accumulate in that one device's
            // state. Device motion always yields a position, while raw motion may yield none.
            const std::optional<QPointF> at = step.Raw
                ? tracker.RawMotion(7, step.Axes, step.X, step.Y)
                : std::optional(tracker.DeviceMotion(7, step.Axes, step.X, step.Y));
            ASSERT_EQ(at.has_value(), step.Expected.has_value());
            if (at) {
                EXPECT_NEAR(at->x(), step.Expected->x(), 0.01);
                EXPECT_NEAR(at->y(), step.Expected->y(), 0.01);
            }
        }
    }
}

TEST(X11KeyTranslation, HotKeysTranslateWithTheServersModifierMap)
{
    X11KeyTranslation::ModifierMap map;
    // Index is the X modifier slot: 0 Shift, 1 Lock, 2 Control, 3 to 7 Mod1 to Mod5. Putting Alt
    // in slot 3 and Super in slot 6 is why the expected masks below use Mod1Mask and Mod4Mask.
    map[0] = { XK_Shift_L, XK_Shift_R };
    map[1] = { XK_Caps_Lock };
    map[2] = { XK_Control_L, XK_Control_R };
    map[3] = { XK_Alt_L, XK_Meta_L };
    map[4] = { XK_Num_Lock };
    map[6] = { XK_Super_L, XK_Super_R, XK_Hyper_L };

    // clang-format off
    const std::pair<int, unsigned> cases[] = {
        { 2048, Mod1Mask },
        { 4096, Mod4Mask },
        { 6144, Mod4Mask | Mod1Mask },
        { 2304, ControlMask | Mod1Mask },
        { 2048 | 0x400, Mod1Mask },
        { 0x4000, Mod1Mask },
        { 0x8000 | 0x2000, Mod4Mask | ShiftMask },
        { 0x100 | 0x200, ControlMask | ShiftMask },
    };
    // clang-format on
    for (const auto &[carbon, mask] : cases)
        EXPECT_EQ(X11KeyTranslation::ModifierMaskForCarbon(carbon, map), std::optional<unsigned>(mask)) << carbon;

    // Expected keysyms for a few Carbon key codes.
    EXPECT_EQ(X11KeyTranslation::KeysymForCarbonKey(49), static_cast<uint32_t>(XK_space));
    EXPECT_EQ(X11KeyTranslation::KeysymForCarbonKey(0), static_cast<uint32_t>(XK_a));
    EXPECT_EQ(X11KeyTranslation::KeysymForCarbonKey(122), static_cast<uint32_t>(XK_F1));
    EXPECT_EQ(X11KeyTranslation::KeysymForCarbonKey(76), static_cast<uint32_t>(XK_KP_Enter));
    EXPECT_EQ(X11KeyTranslation::KeysymForCarbonKey(51), static_cast<uint32_t>(XK_BackSpace));
    // Codes with no entry, including negative and out-of-range ones, give 0.
    for (int unknown : { -1, 10, 27, 50, 127, 500 })
        EXPECT_EQ(X11KeyTranslation::KeysymForCarbonKey(unknown), 0u) << unknown;

    // Num_Lock sits in slot 4, so its mask is Mod2Mask.
    const unsigned numLock = X11KeyTranslation::NumLockMask(map);
    EXPECT_EQ(numLock, static_cast<unsigned>(Mod2Mask));
    // The four masks a grab needs so the hot key fires whatever the state of Caps Lock and Num
    // Lock: the bare modifiers, then with Lock, with Num Lock, and with both.
    const auto variants = X11KeyTranslation::LockVariants(Mod1Mask, numLock);
    EXPECT_EQ(variants,
              (std::array<unsigned, 4> { Mod1Mask, Mod1Mask | LockMask, Mod1Mask | Mod2Mask,
                                         Mod1Mask | LockMask | Mod2Mask }));

    // Without a Super modifier in the map, a Super combination cannot be had.
    map[6].clear();
    EXPECT_EQ(X11KeyTranslation::ModifierMaskForCarbon(4096, map), std::nullopt);
}

}
