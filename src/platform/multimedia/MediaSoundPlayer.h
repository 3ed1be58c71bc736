#pragma once

#include "platform/SoundPlayer.h"

#include <QObject>
#include <QPointer>

class QMediaPlayer;

// A sound player over Qt Multimedia (GStreamer on Linux).
class MediaSoundPlayer final : public SoundPlayer
{
public:
    explicit MediaSoundPlayer(const QString &path);
    ~MediaSoundPlayer() override;

    void Play(Loops loops) override;
    void Stop() override;
    bool IsPlaying() const override;

private:
    void ReportFailure();

    QString m_path;
    QPointer<QMediaPlayer> m_player;
    // Owns this object's connections, so none reaches it once it is gone.
    QObject m_context;
    bool m_failed = false;
    // What the back-end said, for the log line.
    QString m_errorText;
};
