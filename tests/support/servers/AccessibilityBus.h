#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <optional>

// The desktop's accessibility bus as a screen reader meets it: the real at-spi2-core bus launcher on the test's
// private session bus (it starts the accessibility bus and, on demand, the registry), and a client on that bus
// that reads the program's accessible objects as a reader does. The program under test runs in this process
// with its accessibility bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON): every call goes out asynchronously and
// is waited for with a deadline while the event loop serves the bridge, so nothing blocks on itself.
class AccessibilityBus : public QObject
{
    Q_OBJECT

public:
    // One accessible object: the bus name of its program and its object path.
    struct Ref
    {
        QString Service;
        QString Path;
        bool operator==(const Ref &other) const = default;
    };
    // One event as the bridge sent it ("focus:", "object:state-changed:expanded" ...).
    struct Event
    {
        QString Type;
        Ref Source;
        int Detail1 = 0;
    };

    // The roles, states and relation of the accessibility interface that the checks name.
    enum Role : int {
        CheckBox = 7,
        ComboBox = 11,
        Label = 29,
        List = 31,
        PageTab = 37,
        PageTabList = 38,
        PushButton = 43,
        RadioButton = 44,
        Slider = 51,
        SpinButton = 52,
        Table = 55,
        Text = 61,
        ToggleButton = 62,
        Entry = 79,
        Link = 88,
    };
    enum State : int { Collapsed = 5, Expandable = 9, Expanded = 10, Focused = 12, Showing = 25 };
    static constexpr unsigned LabelledBy = 2;

    AccessibilityBus();
    ~AccessibilityBus() override;

    // Starts the launcher and connects the client; false with the reason in Error() when it cannot.
    bool Start();
    QString Error() const { return m_error; }

    // The program's application object once its bridge has joined the bus.
    std::optional<Ref> WaitForApplication(std::chrono::milliseconds deadline = std::chrono::seconds(20));

    QString Name(const Ref &object);
    QString Description(const Ref &object);
    int RoleOf(const Ref &object);
    QList<Ref> Children(const Ref &object);
    QSet<int> States(const Ref &object);
    QList<Ref> Related(const Ref &object, unsigned relation);
    bool DoAction(const Ref &object, int index);

    // Asks the registry to have programs send these events ("focus:", "object:"), and records them from then on.
    bool Listen(const QStringList &events);
    QList<Event> Events() const { return m_events; }

    // Whether a role is one a user acts on (a label, a panel or a list item is not).
    static bool IsControl(int role);

private Q_SLOTS:
    void OnEvent(const QDBusMessage &message);

private:
    std::optional<QDBusMessage> Call(const QString &service, const QString &path, const QString &interface,
                                     const QString &method, const QVariantList &arguments = {});
    std::optional<QVariant> Property(const Ref &object, const QString &name);

    QProcess m_launcher;
    std::optional<QDBusConnection> m_connection;
    QString m_error;
    QList<Event> m_events;
};
