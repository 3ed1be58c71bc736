#pragma once

#include <QString>

#include <functional>
#include <memory>

// Plays one sound file. Failures (a file that cannot be decoded, no audio device) are reported later through
// Failed, never when the player is made. GUI thread only.
class SoundPlayer
{
public:
    enum class Loops { Once, Forever };
    using Factory = std::function<std::unique_ptr<SoundPlayer>(const QString &path)>;

    virtual ~SoundPlayer() = default;

    virtual void Play(Loops loops) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;

    // Called from inside the player's own event; the handler must not destroy the player there.
    std::function<void()> Finished;
    std::function<void()> Failed;

    // A player for the file, or none when no player can be made.
    static std::unique_ptr<SoundPlayer> Create(const QString &path);
    // Replaces the way players are made (tests); an empty factory restores the real one.
    static void SetFactoryForTesting(Factory factory);
};
