#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// An org.freedesktop.Notifications server on its own connection to the test's private session bus, in the test
// process. It records what it is asked and answers Notify at once, when told, or never; it lists the given
// capabilities (a server that reads bodies as markup by default).
class FakeNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    enum class Answer { AtOnce, WhenTold, Never };

    struct Notified
    {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    explicit FakeNotificationServer(Answer answer = Answer::AtOnce,
                                    QStringList capabilities
                                    = { QStringLiteral("body"), QStringLiteral("body-markup") });
    ~FakeNotificationServer() override;

    // Owns the well-known name; false when the bus refused.
    bool Register();
    // Answers the Notify calls held so far, with ids from firstId up.
    void AnswerHeld(uint firstId);
    int HeldCount() const { return m_held.size(); }
    void EmitClosed(uint id, uint reason);

    QList<Notified> notified;
    QList<uint> closed;
    int capabilityRequests = 0;

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();

private:
    Answer m_answer;
    QStringList m_capabilities;
    QString m_connectionName;
    QDBusConnection m_bus;
    QList<QDBusMessage> m_held;
    uint m_nextId = 41;
};
