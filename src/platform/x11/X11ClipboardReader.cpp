#include "platform/x11/X11ClipboardReader.h"

#include "platform/Logging.h"
#include "platform/x11/X11AtomNameCache.h"
#include "platform/x11/X11Session.h"

#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace {

using Clock = std::chrono::steady_clock;

struct FreeDeleter
{
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;
using Event = Reply<xcb_generic_event_t>;

// A target list is a few hundred atoms.
constexpr qsizetype TargetsLimit = 64 * 1024;
// Large properties are fetched in pieces, so one reply never holds a whole big transfer twice.
constexpr uint32_t PieceLongs = 1024 * 1024;

// A requestor window that a read gave up is kept while its owner may still write to it (a late answer, the rest of
// an INCR transfer): destroying it would end the owner's next write with BadWindow, and Xlib's default error
// handler, which most small owners keep, exits. Its pieces are taken and thrown away until the transfer ends.
// An owner silent this long has stopped writing.
constexpr auto AbandonedSilence = std::chrono::seconds(10);
// No transfer is drained for longer, so an owner that never ends cannot keep the reader busy.
constexpr auto AbandonedLifetime = std::chrono::seconds(60);
// After the last piece an owner may still tidy up (stop watching the window) before it forgets the transfer.
constexpr auto TransferLinger = std::chrono::seconds(1);
// Only owners that ignore every request pile up abandoned windows; past this many the oldest goes.
constexpr size_t AbandonedLimit = 32;

// Tests shorten AbandonedLifetime; zero: as it is.
std::atomic<std::chrono::milliseconds::rep> g_lifetimeForTesting { 0 };

Clock::duration Lifetime()
{
    const std::chrono::milliseconds::rep testing = g_lifetimeForTesting.load();
    return testing > 0 ? Clock::duration(std::chrono::milliseconds(testing)) : Clock::duration(AbandonedLifetime);
}

// Reads begin at most this often: in a storm of owner changes (an owner taking the clipboard again and again)
// the changes in between are overtaken before their read begins and cost no request. A show waits 50 ms for a
// change's read, so a copy right after another is still listed at once.
constexpr auto ReadInterval = std::chrono::milliseconds(10);

// Events handled in one pass, before deadlines, owner changes and a stop are looked at again: an owner may send
// them faster than any reader could handle them (one writing INCR pieces without waiting for each to be taken).
constexpr int PassEvents = 1024;

using Outcome = ClipboardSnapshot::Outcome;
using Converted = ClipboardSnapshot::Transfer;

// What the owner may still write to a requestor window.
enum class Expecting { Nothing, Answer, Pieces };

struct Requestor
{
    xcb_window_t Window = XCB_NONE;
    Expecting Expects = Expecting::Nothing;
    // It carried an INCR transfer, so its owner watches it.
    bool Watched = false;
    // The owner wrote a piece since the window was last looked at.
    bool Written = false;
    Clock::time_point Abandoned;
    Clock::time_point LastHeard;
};
}

// The reader thread's side: the connection, its atoms, one read at a time, and the windows of abandoned reads.
class X11ClipboardReader::Session
{
public:
    Session(X11ClipboardReader &reader, xcb_connection_t *connection, xcb_window_t root, uint8_t xfixesEvent)
        : m_reader(reader)
        , m_connection(connection)
        , m_root(root)
        , m_xfixesEvent(xfixesEvent)
    {
        m_clipboard = Intern("CLIPBOARD");
        m_targets = Intern("TARGETS");
        m_incr = Intern("INCR");
        m_property = Intern("TAVRENK_CLIPBOARD_READ");
        // Qt's clipboard owner window belongs to the GUI connection: the owner events of own writes come from it.
        if (const auto *x11 = X11Session::QtApplication()) {
            if (xcb_connection_t *gui = x11->connection()) {
                const xcb_setup_t *setup = xcb_get_setup(gui);
                m_ownBase = setup->resource_id_base;
                m_ownMask = setup->resource_id_mask;
            }
        }
        xcb_xfixes_select_selection_input(m_connection, m_root, m_clipboard,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(m_connection);
    }

    ~Session() { xcb_disconnect(m_connection); }

    // Whether a window of the Qt connection owns CLIPBOARD now. GUI thread; reads only what the constructor set.
    bool QtOwnsClipboard() const
    {
        const auto *x11 = X11Session::QtApplication();
        xcb_connection_t *gui = x11 ? x11->connection() : nullptr;
        if (!gui || m_ownMask == 0)
            return false;
        const Reply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(gui, xcb_get_selection_owner(gui, m_clipboard), nullptr));
        return reply && reply->owner != XCB_NONE && (reply->owner & ~m_ownMask) == m_ownBase;
    }

    bool Broken() const { return xcb_connection_has_error(m_connection) != 0; }

    // Sleeps until something happens: an owner change after change `seen`, a wake-up, the connection's end, or
    // an abandoned transfer's time running out.
    void WaitForActivity(int64_t seen)
    {
        HandlePass();
        ExpireAbandoned();
        if (Interrupted(seen))
            return;
        Poll(MsUntilAbandonedExpire());
        HandlePass();
        ExpireAbandoned();
    }

    // Handles owner changes and abandoned transfers until `until`, a stop or the connection's end. Owner changes
    // are counted in one go at the end: in a storm, waking for each of them would cost more than the reads saved.
    // A drain goes on piece by piece meanwhile, since its owner waits for each deletion.
    void Pause(Clock::time_point until)
    {
        for (;;) {
            HandlePass();
            ExpireAbandoned();
            if (m_reader.m_stop.load() || Broken())
                return;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return;
            const int expire = MsUntilAbandonedExpire();
            Poll(expire >= 0 ? std::min(expire, int(left) + 1) : int(left) + 1, Draining());
        }
    }

    // The snapshot of change `count`; none when a newer change, a stop or the connection's end interrupted it.
    std::optional<ClipboardSnapshot> Read(int64_t count)
    {
        m_reading = count;
        Clock::time_point readEnd = Clock::now() + ReadDeadline;
        struct LetGo
        {
            Session &session;
            ~LetGo() { session.Abandon(std::exchange(session.m_active, {})); }
        } letGo { *this };

        const Converted targets = Convert(m_targets, TargetsLimit, readEnd, ConversionDeadline);
        if (targets.Result == Outcome::Interrupted)
            return std::nullopt;
        if (targets.Result != Outcome::Done) {
            if (targets.Result == Outcome::TimedOut)
                qCInfo(lcClipboard) << "The clipboard owner did not answer in time; not recorded";
            else if (targets.Result == Outcome::TooLarge)
                qCInfo(lcClipboard) << "The clipboard owner offers too many types; not recorded";
            else if (targets.Result == Outcome::Failed)
                qCInfo(lcClipboard) << "The clipboard owner's list of types could not be read; not recorded";
            ClipboardSnapshot unread;
            unread.ChangeCount = count;
            return unread;
        }
        QStringList names;
        const QHash<QString, xcb_atom_t> offered = TargetNames(targets.Data, names);
        // Only how many: a target's name is the owner's choice and could carry anything.
        qCDebug(lcClipboard) << "Clipboard change" << count << "offers" << names.size() << "types; reading";
        std::optional<ClipboardSnapshot> snapshot = ClipboardSnapshot::Take(
            names, [&](const QString &name, qsizetype limit, const std::function<bool(const QByteArray &)> &wanted) {
                if (!ClipboardSnapshot::IsPictureTarget(name))
                    return Convert(offered.value(name), limit, readEnd, ConversionDeadline, wanted);
                // Many owners (GTK, browsers) encode a picture only when it is asked for: its time is its own.
                const Clock::time_point start = Clock::now();
                Converted picture
                    = Convert(offered.value(name), limit, start + PictureDeadline, PictureDeadline, wanted);
                readEnd += Clock::now() - start;
                return picture;
            });
        if (snapshot)
            snapshot->ChangeCount = count;
        return snapshot;
    }

private:
    xcb_atom_t Intern(const char *name)
    {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The targets by name; `names` gets them in the owner's order.
    QHash<QString, xcb_atom_t> TargetNames(const QByteArray &data, QStringList &names)
    {
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(data.constData());
        const qsizetype count = data.size() / qsizetype(sizeof(xcb_atom_t));
        // This read's names apart from the cache: a long list may push its own first names out of it.
        QHash<xcb_atom_t, QString> known;
        std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
        for (qsizetype i = 0; i < count; ++i) {
            if (atoms[i] == XCB_ATOM_NONE || known.contains(atoms[i]))
                continue;
            const std::optional<QString> cached = m_atomNames.Find(atoms[i]);
            known.insert(atoms[i], cached.value_or(QString()));
            if (!cached)
                asked.emplace_back(atoms[i], xcb_get_atom_name(m_connection, atoms[i]));
        }
        for (const auto &[atom, cookie] : asked) {
            const Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_connection, cookie, nullptr));
            if (!reply)
                continue;
            const QString name
                = QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
            known.insert(atom, m_atomNames.Insert(atom, name));
        }
        QHash<QString, xcb_atom_t> atomsByName;
        for (qsizetype i = 0; i < count; ++i) {
            const QString name = known.value(atoms[i]);
            if (!name.isEmpty() && !atomsByName.contains(name)) {
                atomsByName.insert(name, atoms[i]);
                names.append(name);
            }
        }
        return atomsByName;
    }

    bool Interrupted(int64_t count) const
    {
        return m_reader.m_stop.load() || m_reader.m_count.load() != count || Broken();
    }

    // The next event, without waiting.
    Event PollEvent()
    {
        if (m_queued)
            return std::move(m_queued);
        return Event { xcb_poll_for_event(m_connection) };
    }

    // The next event that xcb has already read, without reading more.
    Event PollQueuedEvent()
    {
        if (m_queued)
            return std::move(m_queued);
        return Event { xcb_poll_for_queued_event(m_connection) };
    }

    // Sleeps until the connection has something (unless `watchConnection` is false), a wake-up, or the timeout.
    void Poll(int timeoutMs, bool watchConnection = true)
    {
        pollfd fds[2] = { { m_reader.m_wakeFd, POLLIN, 0 }, { xcb_get_file_descriptor(m_connection), POLLIN, 0 } };
        xcb_flush(m_connection);
        // Writing reads what the server sent meanwhile into xcb's queue, where poll() cannot see it: an owner's
        // answer would wait there until the deadline.
        if (watchConnection && !m_queued)
            m_queued.reset(xcb_poll_for_queued_event(m_connection));
        if (m_queued)
            return;
        if (::poll(fds, watchConnection ? 2 : 1, timeoutMs) > 0 && (fds[0].revents & POLLIN)) {
            uint64_t drained = 0;
            [[maybe_unused]] const ssize_t ignored = ::read(m_reader.m_wakeFd, &drained, sizeof drained);
        }
    }

    bool Draining() const
    {
        return std::any_of(m_abandoned.begin(), m_abandoned.end(),
                           [](const Requestor &requestor) { return requestor.Expects == Expecting::Pieces; });
    }

    // One pass over the connection's events, PassEvents at most; it stops early at an event of the running read,
    // handed back in `ours` (without `ours`, when no conversion waits for an answer, none can belong to one). True
    // when it handled them all; only then do abandoned windows get looked at: each look is a round trip, and xcb
    // queues every event that arrives before its reply.
    bool HandlePass(Event *ours = nullptr)
    {
        for (int handled = 0; handled < PassEvents; ++handled) {
            Event event = PollEvent();
            if (!event) {
                ServeAbandoned();
                return true;
            }
            if (Handle(event.get()) && ours) {
                *ours = std::move(event);
                return false;
            }
        }
        return false;
    }

    // Counts owner changes and serves abandoned transfers; hands back events that belong to the running read.
    bool Handle(xcb_generic_event_t *event)
    {
        const uint8_t type = event->response_type & 0x7f;
        if (type == uint8_t(m_xfixesEvent + int(XCB_XFIXES_SELECTION_NOTIFY))) {
            const auto *notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(event);
            const bool own = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && m_ownMask != 0
                && (notify->owner & ~m_ownMask) == m_ownBase;
            if (notify->selection != m_clipboard)
                return false;
            std::lock_guard lock(m_reader.m_mutex);
            if (own && m_reader.m_ownWritesPending > 0) {
                --m_reader.m_ownWritesPending;
                return false;
            }
            m_reader.m_count.fetch_add(1);
            m_reader.m_published.notify_all();
            return false;
        }
        if (type == XCB_SELECTION_NOTIFY) {
            const auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(event);
            if (m_active.Window != XCB_NONE && notify->requestor == m_active.Window)
                return true;
            AbandonedAnswer(*notify);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (m_active.Window != XCB_NONE && notify->window == m_active.Window)
                return true;
            AbandonedPiece(*notify);
        }
        return false;
    }

    // The next event of the running read, or none at the deadline or when the read is interrupted. Both are looked
    // at before every event and between passes: an owner that never stops sending must not hold a read.
    Event NextEvent(Clock::time_point deadline, Outcome &why)
    {
        const auto over = [&] {
            ExpireAbandoned();
            if (Interrupted(m_reading))
                why = Outcome::Interrupted;
            else if (Clock::now() >= deadline)
                why = Outcome::TimedOut;
            else
                return false;
            return true;
        };
        for (;;) {
            if (over())
                return nullptr;
            Event ours;
            const bool handledAll = HandlePass(&ours);
            if (ours)
                return ours;
            if (!handledAll)
                continue;
            if (over())
                return nullptr;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            const int expire = MsUntilAbandonedExpire();
            Poll(expire >= 0 ? std::min(expire, int(left) + 1) : int(left) + 1);
        }
    }

    // Waits for the property to be written anew, as each piece of an INCR transfer is.
    bool WaitForNewValue(Clock::time_point deadline, Outcome &why)
    {
        while (Event event = NextEvent(deadline, why)) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event.get());
            if (notify->atom != m_property || notify->state != XCB_PROPERTY_NEW_VALUE)
                continue;
            // An owner that ignores the handshake has written again before this piece was taken: one look at the
            // property covers every write whose news xcb has already read, so those events of the window go.
            for (int handled = 0; handled < PassEvents; ++handled) {
                const Event queued = PollQueuedEvent();
                if (!queued)
                    break;
                Handle(queued.get());
            }
            return true;
        }
        return false;
    }

    // The property's size in bytes and its type (none when it is absent), without its contents.
    std::optional<std::pair<uint32_t, xcb_atom_t>> PropertySize(xcb_window_t window)
    {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
            nullptr));
        if (!reply)
            return std::nullopt;
        return std::make_pair(reply->bytes_after, reply->type);
    }

    // Appends the whole property to `data` in pieces and deletes it.
    bool TakeProperty(QByteArray &data)
    {
        uint32_t offset = 0;
        for (;;) {
            const Reply<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(m_connection,
                                       xcb_get_property(m_connection, 0, m_active.Window, m_property,
                                                        XCB_GET_PROPERTY_TYPE_ANY, offset, PieceLongs),
                                       nullptr));
            if (!reply || reply->type == XCB_ATOM_NONE)
                return false;
            const int length = xcb_get_property_value_length(reply.get());
            data.append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
            offset += uint32_t(length) / 4;
            if (reply->bytes_after == 0)
                break;
        }
        DeleteProperty(m_active.Window);
        return true;
    }

    void DeleteProperty(xcb_window_t window)
    {
        xcb_delete_property(m_connection, window, m_property);
        xcb_flush(m_connection);
    }

    // Converts the selection to `target`: the owner has `patience` for its answer and for each INCR piece, and
    // the whole conversion ends by `end`.
    Converted Convert(xcb_atom_t target, qsizetype limit, Clock::time_point end, std::chrono::milliseconds patience,
                      const std::function<bool(const QByteArray &)> &wanted = {})
    {
        Converted converted;
        const auto deadline = [&] { return std::min(Clock::now() + patience, end); };
        const auto fail = [&converted](Outcome why) {
            converted.Result = why;
            converted.Data.clear();
            return converted;
        };
        // A request sent after the owner changed goes to the new owner, which may be busy with it when the read
        // of its own change asks: xclip drops a request that comes during a transfer. The running read's events
        // were all taken, so what is queued now is news of other windows and owners.
        while (!HandlePass()) {
            if (Interrupted(m_reading))
                return fail(Outcome::Interrupted);
            if (Clock::now() >= deadline())
                return fail(Outcome::TimedOut);
        }
        if (Interrupted(m_reading))
            return fail(Outcome::Interrupted);
        // A window whose owner may still write to it is never asked again: a late write would land in this read.
        if (m_active.Window == XCB_NONE || m_active.Expects != Expecting::Nothing) {
            Abandon(std::exchange(m_active, {}));
            m_active.Window = xcb_generate_id(m_connection);
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_active.Window, m_root, 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        }
        m_active.Expects = Expecting::Answer;
        xcb_convert_selection(m_connection, m_active.Window, m_clipboard, target, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        const Clock::time_point answerBy = deadline();
        for (;;) {
            const Event event = NextEvent(answerBy, converted.Result);
            if (!event)
                return converted;
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                continue;
            const auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(event.get());
            if (notify->target != target)
                continue;
            if (notify->property == XCB_ATOM_NONE) {
                m_active.Expects = Expecting::Nothing;
                return fail(Outcome::Refused);
            }
            break;
        }

        const auto size = PropertySize(m_active.Window);
        if (!size || size->second != m_incr) {
            // The owner wrote its whole answer before it said so.
            m_active.Expects = Expecting::Nothing;
            if (!size || size->second == XCB_ATOM_NONE)
                return fail(Outcome::Failed);
            if (qsizetype(size->first) > limit)
                return fail(Outcome::TooLarge);
            if (!TakeProperty(converted.Data))
                return fail(Outcome::Failed);
            if (wanted && !wanted(converted.Data))
                return fail(Outcome::TooLarge);
            converted.Result = Outcome::Done;
            return converted;
        }

        // INCR: deleting the announcement asks for the first piece, and an empty piece ends the transfer. The
        // announcement is at most a lower bound of the size, and many owners (xclip) write none at all, so the
        // bounds are checked on the pieces as they come.
        m_active.Expects = Expecting::Pieces;
        m_active.Watched = true;
        QByteArray announced;
        if (!TakeProperty(announced))
            return fail(Outcome::Failed);
        if (announced.size() >= 4 && qsizetype(*reinterpret_cast<const uint32_t *>(announced.constData())) > limit)
            return fail(Outcome::TooLarge);
        for (;;) {
            if (!WaitForNewValue(deadline(), converted.Result)) {
                converted.Data.clear();
                return converted;
            }
            const auto piece = PropertySize(m_active.Window);
            if (!piece || piece->second == XCB_ATOM_NONE)
                return fail(Outcome::Failed);
            if (piece->first == 0) {
                DeleteProperty(m_active.Window);
                m_active.Expects = Expecting::Nothing;
                m_active.LastHeard = Clock::now();
                converted.Result = Outcome::Done;
                return converted;
            }
            if (converted.Data.size() + qsizetype(piece->first) > limit)
                return fail(Outcome::TooLarge);
            if (!TakeProperty(converted.Data))
                return fail(Outcome::Failed);
            if (wanted && !wanted(converted.Data))
                return fail(Outcome::TooLarge);
        }
    }

    // Lets a read's window go: at once when its owner is done with it, else once its transfer has ended.
    void Abandon(Requestor requestor)
    {
        if (requestor.Window == XCB_NONE)
            return;
        if (requestor.Expects == Expecting::Nothing && !requestor.Watched) {
            Destroy(requestor.Window);
            return;
        }
        const Clock::time_point now = Clock::now();
        requestor.Abandoned = now;
        if (requestor.Expects != Expecting::Nothing)
            requestor.LastHeard = now;
        // A piece left in place would wait for a deletion that never comes; taking it asks for the next one. When
        // there is none yet, this deletes nothing.
        if (requestor.Expects == Expecting::Pieces)
            DeleteProperty(requestor.Window);
        m_abandoned.push_back(requestor);
        if (m_abandoned.size() > AbandonedLimit) {
            qCDebug(lcClipboard) << "Too many clipboard owners keep transfers open; closing the oldest";
            Destroy(m_abandoned.front().Window);
            m_abandoned.erase(m_abandoned.begin());
        }
    }

    std::vector<Requestor>::iterator FindAbandoned(xcb_window_t window)
    {
        return std::find_if(m_abandoned.begin(), m_abandoned.end(),
                            [window](const Requestor &requestor) { return requestor.Window == window; });
    }

    // A late answer to an abandoned request: a whole answer is done with; an INCR one is drained.
    void AbandonedAnswer(const xcb_selection_notify_event_t &notify)
    {
        const auto abandoned = FindAbandoned(notify.requestor);
        if (abandoned == m_abandoned.end() || abandoned->Expects != Expecting::Answer)
            return;
        abandoned->LastHeard = Clock::now();
        abandoned->Expects = Expecting::Nothing;
        if (notify.property != XCB_ATOM_NONE) {
            const auto size = PropertySize(abandoned->Window);
            if (size && size->second == m_incr) {
                abandoned->Expects = Expecting::Pieces;
                abandoned->Watched = true;
            }
            DeleteProperty(abandoned->Window);
        }
        if (abandoned->Expects == Expecting::Nothing && !abandoned->Watched) {
            Destroy(abandoned->Window);
            m_abandoned.erase(abandoned);
        }
    }

    // A piece of an abandoned INCR transfer: taken between passes (ServeAbandoned), so that an owner writing
    // pieces faster than they are taken costs one look a pass, not a round trip for each of its writes.
    void AbandonedPiece(const xcb_property_notify_event_t &notify)
    {
        if (notify.atom != m_property || notify.state != XCB_PROPERTY_NEW_VALUE)
            return;
        const auto abandoned = FindAbandoned(notify.window);
        if (abandoned == m_abandoned.end() || abandoned->Expects != Expecting::Pieces)
            return;
        abandoned->LastHeard = Clock::now();
        abandoned->Written = true;
    }

    // The pieces written to abandoned windows since the last look: thrown away, which asks for the next; an empty
    // one ends the transfer. A look may come after the piece was already taken: the property is then absent.
    void ServeAbandoned()
    {
        for (Requestor &requestor : m_abandoned) {
            if (!std::exchange(requestor.Written, false) || requestor.Expects != Expecting::Pieces)
                continue;
            const auto piece = PropertySize(requestor.Window);
            if (!piece || piece->second == XCB_ATOM_NONE)
                continue;
            DeleteProperty(requestor.Window);
            if (piece->first == 0)
                requestor.Expects = Expecting::Nothing;
        }
    }

    Clock::time_point ExpiresAt(const Requestor &requestor) const
    {
        if (requestor.Expects == Expecting::Nothing)
            return requestor.LastHeard + TransferLinger;
        return std::min(requestor.LastHeard + AbandonedSilence, requestor.Abandoned + Lifetime());
    }

    void ExpireAbandoned()
    {
        const Clock::time_point now = Clock::now();
        std::erase_if(m_abandoned, [&](const Requestor &requestor) {
            if (ExpiresAt(requestor) > now)
                return false;
            if (requestor.Expects != Expecting::Nothing)
                qCDebug(lcClipboard) << "An abandoned clipboard transfer did not end in time; closing it";
            Destroy(requestor.Window);
            return true;
        });
    }

    // -1 while no abandoned window waits.
    int MsUntilAbandonedExpire() const
    {
        if (m_abandoned.empty())
            return -1;
        Clock::time_point first = Clock::time_point::max();
        for (const Requestor &requestor : m_abandoned)
            first = std::min(first, ExpiresAt(requestor));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count();
        return int(std::clamp<int64_t>(left + 1, 0, 60 * 1000));
    }

    void Destroy(xcb_window_t window)
    {
        xcb_destroy_window(m_connection, window);
        xcb_flush(m_connection);
    }

    X11ClipboardReader &m_reader;
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    uint8_t m_xfixesEvent;
    uint32_t m_ownBase = 0;
    uint32_t m_ownMask = 0;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    X11AtomNameCache m_atomNames;
    Requestor m_active;
    std::vector<Requestor> m_abandoned;
    // An event taken from xcb's queue to learn that one was there; the next to handle.
    Event m_queued;
    int64_t m_reading = -1;
};

X11ClipboardReader::X11ClipboardReader(Connection connection)
{
    if (connection == Connection::None)
        return;
    int screenNumber = 0;
    xcb_connection_t *xcb = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(xcb)) {
        xcb_disconnect(xcb);
        return;
    }
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(xcb, &xcb_xfixes_id);
    const Reply<xcb_xfixes_query_version_reply_t> version(
        xfixes && xfixes->present ? xcb_xfixes_query_version_reply(xcb, xcb_xfixes_query_version(xcb, 5, 0), nullptr)
                                  : nullptr);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(xcb));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!version || !screens.rem || m_wakeFd < 0) {
        qCWarning(lcClipboard) << "The display offers no XFixes; the clipboard history records nothing";
        xcb_disconnect(xcb);
        return;
    }
    m_session = std::make_unique<Session>(*this, xcb, screens.data->root, xfixes->first_event);
    m_thread = std::thread([this] { ThreadMain(); });
}

X11ClipboardReader::~X11ClipboardReader()
{
    m_stop.store(true);
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    m_session.reset();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void X11ClipboardReader::Wake()
{
    if (m_wakeFd < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(m_wakeFd, &one, sizeof one);
}

void X11ClipboardReader::ThreadMain()
{
    Clock::time_point lastRead;
    while (!m_stop.load() && !m_session->Broken()) {
        const int64_t count = m_count.load();
        bool read = false;
        {
            std::lock_guard lock(m_mutex);
            read = !m_snapshot || m_snapshot->ChangeCount != count;
        }
        if (!read) {
            m_session->WaitForActivity(count);
            continue;
        }
        if (Clock::now() < lastRead + ReadInterval) {
            m_session->Pause(lastRead + ReadInterval);
            continue;
        }
        lastRead = Clock::now();
        if (std::optional<ClipboardSnapshot> snapshot = m_session->Read(count))
            Publish(std::make_shared<const ClipboardSnapshot>(std::move(*snapshot)));
    }
    if (m_stop.load())
        return;
    std::function<void()> lost;
    {
        std::lock_guard lock(m_mutex);
        m_lost.store(true);
        lost = m_connectionLost;
    }
    m_published.notify_all();
    // The program says once that the display is gone; this is for a user who asked for every detail.
    qCDebug(lcClipboard) << "The clipboard reader lost its X connection";
    if (lost)
        lost();
}

void X11ClipboardReader::Publish(std::shared_ptr<const ClipboardSnapshot> snapshot)
{
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(m_mutex);
        // A read that a newer change overtook is of no use to anyone.
        if (snapshot->ChangeCount != m_count.load())
            return;
        m_snapshot = std::move(snapshot);
        for (const auto &[owner, handler] : m_snapshotHandlers)
            handlers.push_back(handler);
    }
    m_published.notify_all();
    for (const auto &handler : handlers)
        handler();
}

void X11ClipboardReader::CountOwnWrite(const std::function<void()> &write, ClipboardSnapshot contents)
{
    // Before the write: its owner event may reach the reader thread before the write returns.
    if (m_session) {
        std::lock_guard lock(m_mutex);
        ++m_ownWritesPending;
    }
    write();
    if (m_session && !m_session->QtOwnsClipboard()) {
        // The server refused the write: Qt stamps it with the time of the last event it handled, which is older
        // than a copy by another client that Qt has not seen yet. No owner event will come for it, and the
        // clipboard still holds that copy: the count moves once, as for any write, and the change is read.
        {
            std::lock_guard lock(m_mutex);
            m_ownWritesPending = std::max(0, m_ownWritesPending - 1);
            m_count.fetch_add(1);
        }
        m_published.notify_all();
        Wake();
        return;
    }
    CountKnownChange(std::move(contents));
}

void X11ClipboardReader::CountKnownChange(ClipboardSnapshot contents)
{
    {
        std::lock_guard lock(m_mutex);
        contents.ChangeCount = m_count.fetch_add(1) + 1;
    }
    // Wakes a read of an older change, which is of no use now.
    Wake();
    Publish(std::make_shared<const ClipboardSnapshot>(std::move(contents)));
}

std::shared_ptr<const ClipboardSnapshot> X11ClipboardReader::Snapshot(int64_t changeCount,
                                                                      std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    const auto settled = [&] {
        return (m_snapshot && m_snapshot->ChangeCount == changeCount) || m_count.load() != changeCount || !IsReading();
    };
    m_published.wait_for(lock, wait, settled);
    if (m_snapshot && m_snapshot->ChangeCount == changeCount)
        return m_snapshot;
    if (m_count.load() == changeCount && !IsReading()) {
        // Nothing will ever read it: a change without content.
        auto empty = std::make_shared<ClipboardSnapshot>();
        empty->ChangeCount = changeCount;
        return empty;
    }
    return nullptr;
}

void X11ClipboardReader::SetSnapshotHandler(const void *owner, std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    if (handler)
        m_snapshotHandlers[owner] = std::move(handler);
    else
        m_snapshotHandlers.erase(owner);
}

void X11ClipboardReader::SetConnectionLostHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_connectionLost = std::move(handler);
}

void X11ClipboardReader::SetAbandonedLifetimeForTesting(std::optional<std::chrono::milliseconds> lifetime)
{
    g_lifetimeForTesting.store(lifetime ? std::max<std::chrono::milliseconds::rep>(1, lifetime->count()) : 0);
}
