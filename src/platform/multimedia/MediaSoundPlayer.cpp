#include "platform/multimedia/MediaSoundPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include "platform/Logging.h"

MediaSoundPlayer::MediaSoundPlayer(const QString &path)
    : m_path(path)
    , m_player(new QMediaPlayer)
{
    m_player->setAudioOutput(new QAudioOutput(m_player));
    QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, &m_context, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia) {
            if (Finished)
                Finished();
        } else if (status == QMediaPlayer::InvalidMedia) {
            ReportFailure();
        }
    });
    QObject::connect(m_player, &QMediaPlayer::errorOccurred, &m_context,
                     [this](QMediaPlayer::Error error, const QString &text) {
                         if (error != QMediaPlayer::NoError) {
                             m_errorText = text;
                             ReportFailure();
                         }
                     });
}

MediaSoundPlayer::~MediaSoundPlayer()
{
    if (!m_player)
        return;
    QObject::disconnect(m_player, nullptr, &m_context, nullptr);
    m_player->stop();
    // Later, not now: this may run inside one of the player's own signals.
    m_player->deleteLater();
}

void MediaSoundPlayer::Play(Loops loops)
{
    // The source is set here rather than when the player is made, so a failure the backend reports at once
    // reaches the handlers that the owner set in between.
    m_player->setLoops(loops == Loops::Once ? QMediaPlayer::Once : QMediaPlayer::Infinite);
    m_player->setSource(QUrl::fromLocalFile(m_path));
    m_player->play();
}

void MediaSoundPlayer::Stop() { m_player->stop(); }

bool MediaSoundPlayer::IsPlaying() const { return m_player->playbackState() == QMediaPlayer::PlayingState; }

void MediaSoundPlayer::ReportFailure()
{
    // InvalidMedia and errorOccurred usually both come for one fault.
    if (m_failed)
        return;
    m_failed = true;
    qCWarning(lcTimer) << "The sound" << m_path << "cannot be played:"
                       << (m_errorText.isEmpty() ? QStringLiteral("not a playable sound file") : m_errorText);
    if (Failed)
        Failed();
}
