#include <glib.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test case runs in a process of its own, and under AddressSanitizer LeakSanitizer checks it at exit: this one
// ends as a process does once GStreamer's libav or "bad" plugins have registered their types, with GLib's first
// quark array abandoned (the test main keeps that array from being reported).
TEST(GLibQuarkBlockTest, GrowingTheQuarkTablePastItsFirstArrayLeavesNoLeakReport)
{
    // GLib grows the table 2,048 names at a time; the later arrays are allocated where the names are registered
    // (here, in this test; in the program, in GStreamer's plugins), so only the first one is crossed.
    constexpr GQuark FirstArray = 2048;
    GQuark last = 0;
    std::string name;
    for (int i = 0; last <= FirstArray + 100; ++i) {
        name = "tavrenk-test-quark-" + std::to_string(i);
        last = g_quark_from_string(name.c_str());
    }
    EXPECT_LT(last, 2 * FirstArray);
    EXPECT_STREQ(g_quark_to_string(last), name.c_str());
}

}
