/*
 * Brings up the at-spi accessibility bus beside the test's session bus and queries it as a reader
 * would. Start finds and runs the launcher and waits for it to register org.a11y.Bus. It then asks
 * for the accessibility bus address and opens a second, named connection there, which every later
 * query uses. Each query goes through Call, which sends asynchronously and polls for the reply
 * with WaitUntil, and the callers unpack the reply's arguments into Refs, strings, role numbers or
 * state sets. Listen routes the bridge's event signals to OnEvent, which appends each one to
 * m_events.
 */
#include "AccessibilityBus.h"

#include "WaitUntil.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFile>

using namespace std::chrono_literals;

namespace {

const QString RegistryService = QStringLiteral("org.a11y.atspi.Registry");
const QString RootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString AccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
// A call the bridge answers at once; the deadline only ends a test that would otherwise hang.
constexpr auto CallDeadline = 10s;

// Returns the first of the two launcher locations that exists, or an empty string when neither
// does.
QString LauncherPath()
{
    for (const char *path : { "/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher" }) {
        if (QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    }
    return QString();
}

// An (so) structure: a bus name and an object path.
AccessibilityBus::Ref ReadRef(const QDBusArgument &argument)
{
    AccessibilityBus::Ref ref;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> ref.Service >> path;
    argument.endStructure();
    ref.Path = path.path();
    return ref;
}

// Reads an a(so) array into Refs in their order; an empty array gives an empty list.
QList<AccessibilityBus::Ref> ReadRefs(const QDBusArgument &argument)
{
    QList<AccessibilityBus::Ref> refs;
    argument.beginArray();
    while (!argument.atEnd())
        refs.append(ReadRef(argument));
    argument.endArray();
    return refs;
}

// Structured reply arguments arrive wrapped as a QDBusArgument inside the variant and must be
// demarshalled by hand.
QDBusArgument ArgumentOf(const QVariant &value) { return value.value<QDBusArgument>(); }

}

AccessibilityBus::AccessibilityBus() = default;

AccessibilityBus::~AccessibilityBus()
{
    // The connection is named, so it is released by that name.
    if (m_connection)
        QDBusConnection::disconnectFromBus(m_connection->name());
    // Asks the launcher to end, and kills it only if it is still running after 5 seconds.
    if (m_launcher.state() != QProcess::NotRunning) {
        // The launcher takes the accessibility bus (and with it the registry) down with it.
        m_launcher.terminate();
        if (!m_launcher.waitForFinished(5000)) {
            m_launcher.kill();
            m_launcher.waitForFinished(5000);
        }
    }
}

// Each step can fail with its own reason in m_error, in this order: launcher path, session bus,
// launcher process, bus name, address, connection.
bool AccessibilityBus::Start()
{
    const QString launcher = LauncherPath();
    if (launcher.isEmpty()) {
        m_error = QStringLiteral("at-spi-bus-launcher is not installed (package at-spi2-core)");
        return false;
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        m_error = QStringLiteral("no session bus");
        return false;
    }
    m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_launcher.start(launcher, { QStringLiteral("--launch-immediately") });
    if (!m_launcher.waitForStarted(10000)) {
        m_error = QStringLiteral("the launcher did not start: ") + m_launcher.errorString();
        return false;
    }
    // Polls the session bus for up to 20 seconds until the launcher has registered org.a11y.Bus.
    if (!WaitUntil([&] { return session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value(); },
                   20s)) {
        m_error = QStringLiteral("org.a11y.Bus never appeared on the session bus");
        return false;
    }
    const QDBusMessage address
        = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                         QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    QDBusPendingCall pending = session.asyncCall(address);
    // A call still pending at the deadline, an error reply, or a reply with no arguments all count
    // as no address.
    if (!WaitUntil([&] { return pending.isFinished(); }, CallDeadline) || pending.isError()
        || pending.reply().arguments().isEmpty()) {
        m_error = QStringLiteral("the accessibility bus has no address");
        return false;
    }
    // The first reply argument is the accessibility bus address string.
    m_connection = QDBusConnection::connectToBus(pending.reply().arguments().first().toString(),
                                                 QStringLiteral("tavrenk-test-reader"));
    // connectToBus returns a connection object even when connecting failed, so isConnected is what
    // reports success.
    if (!m_connection->isConnected()) {
        m_error = QStringLiteral("cannot connect to the accessibility bus: ") + m_connection->lastError().message();
        return false;
    }
    return true;
}

// Returns none when no connection was made, on an error reply, or when nothing arrived in time.
std::optional<QDBusMessage> AccessibilityBus::Call(const QString &service, const QString &path,
                                                   const QString &interface, const QString &method,
                                                   const QVariantList &arguments)
{
    if (!m_connection)
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // D-Bus is given a 10000 ms timeout and the poll gets one second more, so a silent peer ends
    // as an error reply before the poll gives up.
    QDBusPendingCall pending = m_connection->asyncCall(message, int(std::chrono::milliseconds(CallDeadline).count()));
    if (!WaitUntil([&] { return pending.isFinished(); }, CallDeadline + 1s) || pending.isError())
        return std::nullopt;
    return pending.reply();
}

// Reads a property of the Accessible interface through org.freedesktop.DBus.Properties.Get.
std::optional<QVariant> AccessibilityBus::Property(const Ref &object, const QString &name)
{
    const auto reply = Call(object.Service, object.Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                            QStringLiteral("Get"), { AccessibleInterface, name });
    if (!reply || reply->arguments().isEmpty())
        return std::nullopt;
    // Get answers with a variant, which is unwrapped to the value it holds.
    return reply->arguments().first().value<QDBusVariant>().variant();
}

// Polls the registry root's children until one appears; returns none if the deadline passes first.
std::optional<AccessibilityBus::Ref> AccessibilityBus::WaitForApplication(std::chrono::milliseconds deadline)
{
    std::optional<Ref> application;
    WaitUntil(
        [&] {
            const auto reply = Call(RegistryService, RootPath, AccessibleInterface, QStringLiteral("GetChildren"));
            if (!reply || reply->arguments().isEmpty())
                return false;
            const QList<Ref> children = ReadRefs(ArgumentOf(reply->arguments().first()));
            // Only this process joins the private bus.
            if (!children.isEmpty())
                application = children.first();
            return application.has_value();
        },
        deadline);
    return application;
}

QString AccessibilityBus::Name(const Ref &object)
{
    // A failed call or a missing property gives an empty string.
    return Property(object, QStringLiteral("Name")).value_or(QVariant()).toString();
}

QString AccessibilityBus::Description(const Ref &object)
{
    return Property(object, QStringLiteral("Description")).value_or(QVariant()).toString();
}

int AccessibilityBus::RoleOf(const Ref &object)
{
    const auto reply = Call(object.Service, object.Path, AccessibleInterface, QStringLiteral("GetRole"));
    // A failed call gives -1, which is no role in the enum.
    return reply && !reply->arguments().isEmpty() ? int(reply->arguments().first().toUInt()) : -1;
}

QList<AccessibilityBus::Ref> AccessibilityBus::Children(const Ref &object)
{
    const auto reply = Call(object.Service, object.Path, AccessibleInterface, QStringLiteral("GetChildren"));
    if (!reply || reply->arguments().isEmpty())
        return {};
    return ReadRefs(ArgumentOf(reply->arguments().first()));
}

QSet<int> AccessibilityBus::States(const Ref &object)
{
    QSet<int> states;
    const auto reply = Call(object.Service, object.Path, AccessibleInterface, QStringLiteral("GetState"));
    if (!reply || reply->arguments().isEmpty())
        return states;
    QList<uint> words;
    const QDBusArgument argument = ArgumentOf(reply->arguments().first());
    argument >> words;
    // Bit b of word w is state w*32+b: bit 12 of word 0 is Focused (12), and bit 1 of word 1 is
    // state 33.
    for (int word = 0; word < words.size(); ++word) {
        for (int bit = 0; bit < 32; ++bit) {
            if (words[word] & (1u << bit))
                states.insert(word * 32 + bit);
        }
    }
    return states;
}

QList<AccessibilityBus::Ref> AccessibilityBus::Related(const Ref &object, unsigned relation)
{
    QList<Ref> related;
    const auto reply = Call(object.Service, object.Path, AccessibleInterface, QStringLiteral("GetRelationSet"));
    if (!reply || reply->arguments().isEmpty())
        return related;
    // a(ua(so)): each relation type with its targets.
    const QDBusArgument argument = ArgumentOf(reply->arguments().first());
    // Each element is a structure holding a relation type and its array of targets, which ReadRefs
    // reads in place.
    argument.beginArray();
    while (!argument.atEnd()) {
        uint type = 0;
        argument.beginStructure();
        argument >> type;
        const QList<Ref> targets = ReadRefs(argument);
        argument.endStructure();
        // Targets of every entry with this type are appended, so duplicate entries add up.
        if (type == relation)
            related << targets;
    }
    argument.endArray();
    return related;
}

bool AccessibilityBus::DoAction(const Ref &object, int index)
{
    const auto reply = Call(object.Service, object.Path, QStringLiteral("org.a11y.atspi.Action"),
                            QStringLiteral("DoAction"), { index });
    // False when the call fails or when the bridge answers false.
    return reply && !reply->arguments().isEmpty() && reply->arguments().first().toBool();
}

bool AccessibilityBus::Listen(const QStringList &events)
{
    if (!m_connection)
        return false;
    for (const QString &interface :
         { QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("org.a11y.atspi.Event.Object") }) {
        // Empty service, path and member match signals from any sender, path and member on these
        // two interfaces.
        if (!m_connection->connect(QString(), QString(), interface, QString(), this, SLOT(OnEvent(QDBusMessage))))
            return false;
    }
    // Stops at the first failed registration; registrations made before it stay in place.
    for (const QString &event : events) {
        if (!Call(RegistryService, QStringLiteral("/org/a11y/atspi/registry"),
                  QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"), { event }))
            return false;
    }
    return true;
}

void AccessibilityBus::OnEvent(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // The signal carries the detail string in argument 0 and Detail1 in argument 1; a signal with
    // fewer arguments is ignored.
    if (arguments.size() < 2)
        return;
    // Only the Object interface adds a member and a detail, so a Focus signal is recorded as plain
    // "focus:".
    QString type = message.member() == QLatin1String("Focus") ? QStringLiteral("focus:") : QStringLiteral("object:");
    if (message.interface() == QLatin1String("org.a11y.atspi.Event.Object")) {
        // "StateChanged" with "expanded" is "object:state-changed:expanded".
        QString member;
        // A hyphen goes before every capital except the first: "PropertyChange" with detail
        // "accessible-name" becomes "object:property-change:accessible-name".
        for (const QChar c : message.member()) {
            if (c.isUpper() && !member.isEmpty())
                member += QLatin1Char('-');
            member += c.toLower();
        }
        type += member;
        if (const QString detail = arguments[0].toString(); !detail.isEmpty())
            type += QLatin1Char(':') + detail;
    }
    // The source is the sender's bus name with the object path that emitted the signal.
    m_events.append({ type, { message.service(), message.path() }, arguments[1].toInt() });
}

// Roles outside this list give false, among them Label, PageTabList and any number the enum does
// not name.
bool AccessibilityBus::IsControl(int role)
{
    switch (role) {
    case CheckBox:
    case ComboBox:
    case List:
    case PageTab:
    case PushButton:
    case RadioButton:
    case Slider:
    case SpinButton:
    case Table:
    case Text:
    case ToggleButton:
    case Entry:
    case Link: return true;
    default: return false;
    }
}
