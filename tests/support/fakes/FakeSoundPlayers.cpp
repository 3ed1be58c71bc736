/*
 * Installs a sound player factory whose fake players all share one record: the log target, the set
 * of live players, the newest one, a creation count and a refuse flag. Players keep that record
 * alive through a shared pointer, while the factory holds it only weakly. Once this object is
 * gone, the factory stops making players. Tests call Finish and Fail to fire a player's callbacks.
 */
#include "FakeSoundPlayers.h"

#include <QFileInfo>

struct FakeSoundPlayers::Player::Shared
{
    QStringList *log = nullptr;
    std::set<Player *> alive;
    Player *newest = nullptr;
    int created = 0;
    bool refuse = false;
};

FakeSoundPlayers::FakeSoundPlayers(QStringList *log)
    : m_shared(std::make_shared<Player::Shared>())
{
    m_shared->log = log ? log : &Calls;
    // Players may outlive this object inside the service; they hold the shared record, not this.
    std::weak_ptr<Player::Shared> weak = m_shared;
    SoundPlayer::SetFactoryForTesting([weak](const QString &path) -> std::unique_ptr<SoundPlayer> {
        const auto shared = weak.lock();
        // With no record left or refusal set, the caller gets no player.
        if (!shared || shared->refuse)
            return nullptr;
        auto player = std::make_unique<Player>();
        player->m_shared = shared;
        player->m_path = path;
        shared->alive.insert(player.get());
        shared->newest = player.get();
        ++shared->created;
        return player;
    });
}

FakeSoundPlayers::~FakeSoundPlayers()
{
    SoundPlayer::SetFactoryForTesting({});
    // Players still alive after this keep working but log nothing.
    m_shared->log = nullptr;
}

FakeSoundPlayers::Player *FakeSoundPlayers::Current() const
{
    // newest may point at a destroyed player, so it is returned only while it is still in alive.
    return m_shared->alive.count(m_shared->newest) ? m_shared->newest : nullptr;
}

int FakeSoundPlayers::CreatedCount() const { return m_shared->created; }

void FakeSoundPlayers::RefuseToCreate(bool refuse) { m_shared->refuse = refuse; }

FakeSoundPlayers::Player::~Player() { m_shared->alive.erase(this); }

void FakeSoundPlayers::Player::Play(Loops loops)
{
    m_playing = true;
    if (m_shared->log) {
        *m_shared->log << QStringLiteral("Play %1 %2")
                              .arg(loops == Loops::Once ? QStringLiteral("Once") : QStringLiteral("Forever"),
                                   QFileInfo(m_path).fileName());
    }
}

void FakeSoundPlayers::Player::Stop()
{
    m_playing = false;
    if (m_shared->log)
        *m_shared->log << QStringLiteral("Stop");
}

void FakeSoundPlayers::Player::Finish()
{
    m_playing = false;
    if (Finished)
        Finished();
}

void FakeSoundPlayers::Player::Fail()
{
    m_playing = false;
    if (Failed)
        Failed();
}
