#include "platform/NetworkPool.h"

#include "platform/HttpClient.h"
#include "platform/MainThread.h"

#include <QThreadPool>
#include <QtDebug>

#include <atomic>
#include <exception>

namespace NetworkPool {

namespace {

// Enough for a panel full of new sites without opening dozens of connections at once.
constexpr int ThreadCount = 4;

std::atomic<bool> g_shutDown { false };
// Completions carry the generation they were posted in; a reset for the next test makes older ones stale.
std::atomic<int> g_generation { 0 };

QThreadPool &Pool()
{
    // Never destroyed: Shutdown empties it while the application object exists, and static destruction
    // after that has nothing left to wait for.
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(ThreadCount);
        created->setObjectName(QStringLiteral("NetworkPool"));
        return created;
    }();
    return *pool;
}

}

void Start(std::function<void()> task, int priority)
{
    if (g_shutDown.load())
        return;
    Pool().start(
        [task = std::move(task)] {
            try {
                task();
            } catch (const std::exception &error) {
                qWarning("A network task failed: %s", error.what());
            } catch (...) {
                qWarning("A network task failed with an unknown exception");
            }
        },
        priority);
}

void PostResult(std::function<void()> completion)
{
    const int generation = g_generation.load();
    MainThread::Post([generation, completion = std::move(completion)] {
        if (g_shutDown.load() || generation != g_generation.load())
            return;
        completion();
    });
}

void Shutdown()
{
    g_shutDown.store(true);
    HttpClient::AbortAll();
    Pool().clear();
    Pool().waitForDone();
}

bool WaitForIdleForTesting(std::chrono::milliseconds deadline)
{
    return Pool().waitForDone(static_cast<int>(deadline.count()));
}

void ResetForTesting()
{
    HttpClient::AbortAll();
    Pool().clear();
    Pool().waitForDone();
    ++g_generation;
    HttpClient::ClearAbortForTesting();
    g_shutDown.store(false);
}

}
