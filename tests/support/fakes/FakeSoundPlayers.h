#pragma once

#include "platform/SoundPlayer.h"

#include <QStringList>

#include <memory>
#include <set>

// Makes fake sound players while it lives. Each records "Play Once <file>", "Play Forever <file>" and "Stop"; a
// test ends its sound or makes it fail by hand.
class FakeSoundPlayers
{
public:
    class Player final : public SoundPlayer
    {
    public:
        void Play(Loops loops) override;
        void Stop() override;
        bool IsPlaying() const override { return m_playing; }
        ~Player() override;

        // As the real player reports them: from inside the player, later than any call.
        void Finish();
        void Fail();

    private:
        friend class FakeSoundPlayers;
        struct Shared;
        std::shared_ptr<Shared> m_shared;
        QString m_path;
        bool m_playing = false;
    };

    // Lines go to log when given, else to Calls.
    explicit FakeSoundPlayers(QStringList *log = nullptr);
    ~FakeSoundPlayers();
    FakeSoundPlayers(const FakeSoundPlayers &) = delete;
    FakeSoundPlayers &operator=(const FakeSoundPlayers &) = delete;

    // The newest player while it still exists, else nullptr.
    Player *Current() const;
    int CreatedCount() const;
    // When set, no player can be made.
    void RefuseToCreate(bool refuse);

    QStringList Calls;

private:
    std::shared_ptr<Player::Shared> m_shared;
};
