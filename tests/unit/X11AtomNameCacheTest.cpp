#include "platform/x11/X11AtomNameCache.h"

#include <gtest/gtest.h>

namespace {

TEST(X11AtomNameCache, FreshAtomsOverManyReadsStayWithinTheBudget)
{
    X11AtomNameCache cache(64 * 1024);
    // An owner offering 10,000 new targets with each of 100 changes.
    uint32_t atom = 1000;
    for (int change = 0; change < 100; ++change) {
        for (int i = 0; i < 10000; ++i, ++atom)
            cache.Insert(atom, QStringLiteral("application/x-fresh-target-%1").arg(atom));
        ASSERT_LE(cache.CostBytes(), 64 * 1024);
    }
    EXPECT_LT(cache.Count(), 1000);
    // The newest names are still there; the oldest made room.
    EXPECT_EQ(cache.Find(atom - 1), QStringLiteral("application/x-fresh-target-%1").arg(atom - 1));
    EXPECT_EQ(cache.Find(1000), std::nullopt);
}

TEST(X11AtomNameCache, NamesInUseStayWhileFreshOnesComeAndGo)
{
    X11AtomNameCache cache(16 * 1024);
    cache.Insert(1, QStringLiteral("UTF8_STRING"));
    for (uint32_t atom = 100; atom < 100000; ++atom) {
        cache.Insert(atom, QStringLiteral("x-%1").arg(atom));
        // Every change asks for the ordinary targets again, which keeps them.
        ASSERT_EQ(cache.Find(1), QStringLiteral("UTF8_STRING"));
    }
}

TEST(X11AtomNameCache, AnOverlongNameIsKeptAsNoName)
{
    X11AtomNameCache cache;
    EXPECT_EQ(cache.Insert(7, QString(X11AtomNameCache::MaxNameLength + 1, QLatin1Char('n'))), QString());
    EXPECT_EQ(cache.Insert(8, QString(X11AtomNameCache::MaxNameLength, QLatin1Char('n'))).size(),
              X11AtomNameCache::MaxNameLength);
    EXPECT_EQ(cache.Find(7), QString());
    EXPECT_EQ(cache.Find(8)->size(), X11AtomNameCache::MaxNameLength);
    // A thousand 64 KiB names cost no more than a thousand short ones.
    X11AtomNameCache big;
    for (uint32_t atom = 1; atom <= 1000; ++atom)
        big.Insert(atom, QString(65535, QLatin1Char('n')));
    EXPECT_LE(big.CostBytes(), 1000 * 64);
}

}
