#pragma once

// The sound played when a countdown ends: the file of "Timer.SoundPath", once or looped for "Timer.SoundSeconds".
// A file that is missing or cannot be played gives silence. GUI thread only.
class TimerSoundService
{
public:
    // A sound file is set and is a file (or a link to one); a folder does not count.
    static bool Configured();
    static bool IsPlaying();
    static void PlayCompletionSound();
    // Bumps the Timer section only when a sound was there to stop.
    static void Stop();

    static void ResetForTesting();
};
