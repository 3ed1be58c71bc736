#pragma once

#include <QProcess>
#include <QString>

// A private PulseAudio daemon with one null sink, for tests that play sound. Its socket lives in the given
// runtime folder; PULSE_SERVER points this process at it while the object lives. The daemon dies with the test
// process and is stopped when this object goes.
class PulseAudioServer
{
public:
    PulseAudioServer(const QString &home, const QString &runtimeDir);
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer &) = delete;
    PulseAudioServer &operator=(const PulseAudioServer &) = delete;

    bool IsRunning() const { return m_error.isEmpty(); }
    // Why it could not start.
    QString Error() const { return m_error; }

private:
    QProcess m_process;
    QString m_error;
    QByteArray m_savedServer;
    bool m_hadServer = false;
};
