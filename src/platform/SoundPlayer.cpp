#include "platform/SoundPlayer.h"

#include "platform/multimedia/MediaSoundPlayer.h"

namespace {
// Only set and read on the GUI thread.
SoundPlayer::Factory g_factory;
}

std::unique_ptr<SoundPlayer> SoundPlayer::Create(const QString &path)
{
    if (g_factory)
        return g_factory(path);
    return std::make_unique<MediaSoundPlayer>(path);
}

void SoundPlayer::SetFactoryForTesting(Factory factory) { g_factory = std::move(factory); }
