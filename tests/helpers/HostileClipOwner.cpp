// Clipboard owners that a well-behaved reader must survive (plain Xlib, no toolkit).
//   hostile_clip_owner silent
//     takes CLIPBOARD, never answers a request (TARGETS included), and takes it again every second. Prints
//     "ready" once it owns it.
//   hostile_clip_owner incr BYTES [OPTIONS]
//     offers UTF8_STRING text of BYTES bytes, always by INCR in 256 KiB pieces. Prints "asked BYTES" when a
//     request for the text comes and "announced BYTES" once it answered it. When a transfer stops before its end
//     (the requestor went away, or deleted no piece for 2 s) it prints "stopped SENT" with the bytes sent so far;
//     a finished one prints "finished SENT".
//   hostile_clip_owner plain BYTES [OPTIONS]
//     offers the same text whole, in one property; prints "asked BYTES", and "answered BYTES" for each answer.
//   Options of incr and plain:
//     --no-size           the INCR announcement holds no size at all (zero items), as xclip writes it; by default
//                         it announces only the first piece's size, a lower bound as INCR allows
//     --default-errors    keeps Xlib's default error handler, as most small owners do: an X error ends the process
//     --answer-delay-ms N answers a request for the text N ms late
//     --piece-delay-ms N  writes each piece N ms after the reader took the one before
//   hostile_clip_owner storm RATE
//     takes CLIPBOARD RATE times a second, answering TARGETS and UTF8_STRING ("storm") at once. Prints "ready".
//   hostile_clip_owner fresh-targets COUNT PERIOD_MS
//     takes CLIPBOARD again every PERIOD_MS, each time offering COUNT targets never offered before (and
//     UTF8_STRING "fresh"). Prints "ready", then "changes N" every ten changes.
//   hostile_clip_owner withdrawn
//     offers UTF8_STRING, and answers a request for it naming the property but without writing it, as an owner
//     that took its data away again does. Prints "ready".
//   hostile_clip_owner gtk-text
//     offers text the way GTK 3 does: UTF8_STRING with "\n" line ends, and text/plain;charset=utf-8 (listed
//     first) with "\r\n". Prints "ready".
//   hostile_clip_owner flood PIECE_BYTES
//     offers UTF8_STRING and answers a request for it by INCR, then writes pieces of PIECE_BYTES bytes as fast as
//     it can without waiting for the reader to take each one, as a buggy or hostile owner does. Prints "ready",
//     "flooding" when the flood begins, and "stopped PIECES" once the requestor window is gone.
//   hostile_clip_owner picture FILE ENCODE_MS
//     offers image/png with the bytes of FILE and, like GTK with a large photo, encodes it only when asked: the
//     answer comes ENCODE_MS later, and nothing else is answered meanwhile. Prints "ready", "asked" when the
//     request comes, and "answered" once it answered.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long Piece = 256 * 1024;
// A reader that deletes nothing for this long has left the transfer.
constexpr auto TransferIdle = std::chrono::seconds(2);

int IgnoreErrors(Display *, XErrorEvent *) { return 0; }

bool WaitForEvent(Display *display, int timeoutMs)
{
    if (XPending(display))
        return true;
    const int fd = ConnectionNumber(display);
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    timeval timeout { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
    return select(fd + 1, &fds, nullptr, nullptr, &timeout) > 0 && XPending(display);
}

void Notify(Display *display, const XSelectionRequestEvent &request, Atom property)
{
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
}

Atom PropertyOf(const XSelectionRequestEvent &request)
{
    return request.property == None ? request.target : request.property;
}

void Print(const char *format, long value)
{
    std::printf(format, value);
    std::fflush(stdout);
}

struct Options
{
    long Bytes = 0;
    bool Incr = true;
    bool AnnounceSize = true;
    bool DefaultErrors = false;
    int AnswerDelayMs = 0;
    int PieceDelayMs = 0;
};

std::optional<Options> ParseOptions(bool incr, int argc, char **argv)
{
    Options options;
    options.Incr = incr;
    if (argc < 3 || (options.Bytes = std::atol(argv[2])) <= 0)
        return std::nullopt;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--no-size")
            options.AnnounceSize = false;
        else if (option == "--default-errors")
            options.DefaultErrors = true;
        else if (option == "--answer-delay-ms" && i + 1 < argc)
            options.AnswerDelayMs = std::atoi(argv[++i]);
        else if (option == "--piece-delay-ms" && i + 1 < argc)
            options.PieceDelayMs = std::atoi(argv[++i]);
        else
            return std::nullopt;
    }
    return options;
}

class Owner
{
public:
    explicit Owner(Display *display)
        : m_display(display)
        , m_window(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0))
        , m_clipboard(XInternAtom(display, "CLIPBOARD", False))
        , m_targets(XInternAtom(display, "TARGETS", False))
        , m_incr(XInternAtom(display, "INCR", False))
        , m_utf8(XInternAtom(display, "UTF8_STRING", False))
    {
    }

    bool Take()
    {
        XSetSelectionOwner(m_display, m_clipboard, m_window, CurrentTime);
        XSync(m_display, False);
        return XGetSelectionOwner(m_display, m_clipboard) == m_window;
    }

    void OfferTargets(const XSelectionRequestEvent &request, const std::vector<Atom> &offered)
    {
        XChangeProperty(m_display, request.requestor, PropertyOf(request), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(offered.data()), int(offered.size()));
        Notify(m_display, request, PropertyOf(request));
    }

    void Answer(const XSelectionRequestEvent &request, Atom type, const std::string &bytes)
    {
        XChangeProperty(m_display, request.requestor, PropertyOf(request), type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(bytes.data()), int(bytes.size()));
        Notify(m_display, request, PropertyOf(request));
    }

    Display *m_display;
    Window m_window;
    Atom m_clipboard;
    Atom m_targets;
    Atom m_incr;
    Atom m_utf8;
};

int Silent(Owner &owner)
{
    auto lastTake = Clock::now();
    for (;;) {
        if (Clock::now() - lastTake >= std::chrono::seconds(1)) {
            owner.Take();
            lastTake = Clock::now();
        }
        if (!WaitForEvent(owner.m_display, 100))
            continue;
        XEvent event;
        XNextEvent(owner.m_display, &event);
    }
}

// What an owner offers: its targets (TARGETS among them) and the text of each target it answers, written with
// the target as the property's type. A target offered without a text is answered without writing anything.
struct Offer
{
    std::vector<Atom> Targets;
    std::vector<std::pair<Atom, std::string>> Texts;
};

void Serve(Owner &owner, const XSelectionRequestEvent &request, const Offer &offer)
{
    const auto text = std::find_if(offer.Texts.begin(), offer.Texts.end(),
                                   [&](const auto &entry) { return entry.first == request.target; });
    if (request.target == owner.m_targets)
        owner.OfferTargets(request, offer.Targets);
    else if (text != offer.Texts.end())
        owner.Answer(request, text->first, text->second);
    else if (std::find(offer.Targets.begin(), offer.Targets.end(), request.target) != offer.Targets.end())
        Notify(owner.m_display, request, PropertyOf(request));
    else
        Notify(owner.m_display, request, None);
}

// Serves `offer` for ever; with a `tick`, runs it every `period` first (it may change the offer and take the
// clipboard again).
int ServeForever(Owner &owner, Offer &offer, std::chrono::microseconds period = {},
                 const std::function<void()> &tick = {})
{
    auto next = Clock::now();
    for (;;) {
        if (tick && Clock::now() >= next) {
            tick();
            next += period;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        if (!WaitForEvent(owner.m_display, tick ? int(std::max<long>(0, left)) : 1000))
            continue;
        while (XPending(owner.m_display)) {
            XEvent event;
            XNextEvent(owner.m_display, &event);
            if (event.type == SelectionRequest)
                Serve(owner, event.xselectionrequest, offer);
        }
        XFlush(owner.m_display);
    }
}

int Storm(Owner &owner, int rate)
{
    Offer offer { { owner.m_targets, owner.m_utf8 }, { { owner.m_utf8, "storm" } } };
    return ServeForever(owner, offer, std::chrono::microseconds(1000000 / std::max(1, rate)), [&] {
        XSetSelectionOwner(owner.m_display, owner.m_clipboard, owner.m_window, CurrentTime);
        XFlush(owner.m_display);
    });
}

int FreshTargets(Owner &owner, int count, int periodMs)
{
    Offer offer { {}, { { owner.m_utf8, "fresh" } } };
    long changes = 0;
    return ServeForever(owner, offer, std::chrono::milliseconds(periodMs), [&] {
        // Interned in one round trip; every name is new to the server.
        std::vector<std::string> names;
        std::vector<char *> pointers;
        for (int i = 0; i < count; ++i)
            names.push_back("x-fresh-target-" + std::to_string(changes) + "-" + std::to_string(i));
        for (std::string &name : names)
            pointers.push_back(name.data());
        offer.Targets.assign(size_t(count) + 2, None);
        offer.Targets[0] = owner.m_targets;
        offer.Targets[1] = owner.m_utf8;
        XInternAtoms(owner.m_display, pointers.data(), count, False, offer.Targets.data() + 2);
        owner.Take();
        if (++changes % 10 == 0)
            Print("changes %ld\n", changes);
    });
}

int Withdrawn(Owner &owner)
{
    Offer offer { { owner.m_targets, owner.m_utf8 }, {} };
    return ServeForever(owner, offer);
}

int GtkText(Owner &owner)
{
    const Atom plainUtf8 = XInternAtom(owner.m_display, "text/plain;charset=utf-8", False);
    Offer offer { { owner.m_targets, plainUtf8, owner.m_utf8 },
                  { { plainUtf8, "first line\r\nsecond line" }, { owner.m_utf8, "first line\nsecond line" } } };
    return ServeForever(owner, offer);
}

// Pieces written between two looks at the events: the flood stops soon after its window goes.
constexpr int FloodBatch = 256;

int Flood(Owner &owner, long pieceBytes)
{
    Display *display = owner.m_display;
    const std::string piece(size_t(pieceBytes), 'f');
    Window requestor = None;
    Atom property = None;
    bool flooding = false;
    long pieces = 0;
    for (;;) {
        if (flooding) {
            for (int i = 0; i < FloodBatch; ++i) {
                XChangeProperty(display, requestor, property, owner.m_utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(piece.data()), int(piece.size()));
                ++pieces;
            }
        } else if (!WaitForEvent(display, 1000)) {
            continue;
        }
        // XPending also sends what was written.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) {
                const XSelectionRequestEvent &request = event.xselectionrequest;
                if (request.target == owner.m_targets) {
                    owner.OfferTargets(request, { owner.m_targets, owner.m_utf8 });
                } else if (request.target == owner.m_utf8 && requestor == None) {
                    requestor = request.requestor;
                    property = PropertyOf(request);
                    XSelectInput(display, requestor, PropertyChangeMask | StructureNotifyMask);
                    XChangeProperty(display, requestor, property, owner.m_incr, 32, PropModeReplace, nullptr, 0);
                    Notify(display, request, property);
                } else {
                    Notify(display, request, None);
                }
            } else if (event.type == PropertyNotify && !flooding && event.xproperty.window == requestor
                       && event.xproperty.atom == property && event.xproperty.state == PropertyDelete) {
                // The reader took the announcement, as the protocol asks; from here on it is never waited for.
                flooding = true;
                std::printf("flooding\n");
                std::fflush(stdout);
            } else if (event.type == DestroyNotify && event.xdestroywindow.window == requestor) {
                Print("stopped %ld\n", pieces);
                requestor = None;
                flooding = false;
            }
        }
    }
}

int Picture(Owner &owner, const std::string &png, int encodeMs)
{
    const Atom pngAtom = XInternAtom(owner.m_display, "image/png", False);
    for (;;) {
        if (!WaitForEvent(owner.m_display, 1000))
            continue;
        XEvent event;
        XNextEvent(owner.m_display, &event);
        if (event.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent &request = event.xselectionrequest;
        if (request.target == owner.m_targets) {
            owner.OfferTargets(request, { owner.m_targets, pngAtom });
        } else if (request.target == pngAtom) {
            std::printf("asked\n");
            std::fflush(stdout);
            // The owner's main loop is busy encoding: nothing else is served meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(encodeMs));
            owner.Answer(request, pngAtom, png);
            std::printf("answered\n");
            std::fflush(stdout);
        } else {
            Notify(owner.m_display, request, None);
        }
        XFlush(owner.m_display);
    }
}

// One transfer of the text at a time; a second request meanwhile is refused.
int Text(Owner &owner, const Options &options)
{
    struct Transfer
    {
        Window Requestor = None;
        Atom Property = None;
        long Sent = 0;
        Clock::time_point LastDelete;
        // When the next piece (or the answer) is due; none while the reader has not taken the last one.
        std::optional<Clock::time_point> Due;
        std::optional<XSelectionRequestEvent> Request;
    };
    Display *display = owner.m_display;
    // The text is all one letter, so an INCR transfer writes every piece from one piece's bytes; only a plain
    // answer needs the whole text at once (a test asks for a hundred megabytes, under AddressSanitizer too).
    const std::string text(size_t(options.Incr ? std::min(Piece, options.Bytes) : options.Bytes), 'x');
    Transfer transfer;

    const auto answer = [&](const XSelectionRequestEvent &request) {
        if (!options.Incr) {
            owner.Answer(request, owner.m_utf8, text);
            Print("answered %ld\n", options.Bytes);
            transfer = {};
            return;
        }
        XSelectInput(display, request.requestor, PropertyChangeMask | StructureNotifyMask);
        const long size = std::min(Piece, options.Bytes);
        XChangeProperty(display, request.requestor, PropertyOf(request), owner.m_incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&size), options.AnnounceSize ? 1 : 0);
        Notify(display, request, PropertyOf(request));
        Print("announced %ld\n", options.Bytes);
        transfer.LastDelete = Clock::now();
        transfer.Request.reset();
    };
    const auto writePiece = [&] {
        const long length = std::min(Piece, options.Bytes - transfer.Sent);
        XChangeProperty(display, transfer.Requestor, transfer.Property, owner.m_utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(text.data()), int(length));
        if (length == 0) {
            Print("finished %ld\n", transfer.Sent);
            transfer = {};
        } else {
            transfer.Sent += length;
        }
    };

    for (;;) {
        if (transfer.Due && Clock::now() >= *transfer.Due) {
            transfer.Due.reset();
            if (transfer.Request)
                answer(*transfer.Request);
            else
                writePiece();
            XFlush(display);
        }
        if (transfer.Requestor != None && !transfer.Due && !transfer.Request
            && Clock::now() - transfer.LastDelete > TransferIdle) {
            Print("stopped %ld\n", transfer.Sent);
            transfer = {};
        }
        int waitMs = 100;
        if (transfer.Due)
            waitMs = int(std::clamp<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(*transfer.Due - Clock::now()).count(), 0, 100));
        if (!WaitForEvent(display, waitMs))
            continue;
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent &request = event.xselectionrequest;
            if (request.target == owner.m_targets) {
                owner.OfferTargets(request, { owner.m_targets, owner.m_utf8 });
            } else if (request.target == owner.m_utf8 && transfer.Requestor == None) {
                Print("asked %ld\n", options.Bytes);
                transfer = { request.requestor, PropertyOf(request), 0, Clock::now(), std::nullopt, request };
                if (options.AnswerDelayMs > 0)
                    transfer.Due = Clock::now() + std::chrono::milliseconds(options.AnswerDelayMs);
                else
                    answer(request);
            } else {
                Notify(display, request, None);
            }
            XFlush(display);
        } else if (event.type == PropertyNotify && event.xproperty.window == transfer.Requestor
                   && event.xproperty.atom == transfer.Property && event.xproperty.state == PropertyDelete
                   && !transfer.Request) {
            transfer.LastDelete = Clock::now();
            transfer.Due = Clock::now() + std::chrono::milliseconds(options.PieceDelayMs);
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == transfer.Requestor) {
            Print("stopped %ld\n", transfer.Sent);
            transfer = {};
        }
    }
}

}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    std::optional<Options> options;
    if (mode == "incr" || mode == "plain") {
        options = ParseOptions(mode == "incr", argc, argv);
        if (!options)
            return 2;
    } else if (mode == "fresh-targets") {
        if (argc < 4 || std::atoi(argv[2]) <= 0 || std::atoi(argv[3]) <= 0)
            return 2;
    } else if (!(mode == "silent" || mode == "gtk-text" || mode == "withdrawn"
                 || ((mode == "storm" || mode == "flood") && argc > 2 && std::atoi(argv[2]) > 0)
                 || (mode == "picture" && argc > 3))) {
        return 2;
    }
    std::string png;
    if (mode == "picture") {
        std::ifstream file(argv[2], std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (png.empty())
            return 2;
    }

    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    if (!options || !options->DefaultErrors)
        XSetErrorHandler(IgnoreErrors);
    Owner owner(display);
    if (!owner.Take())
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);

    if (mode == "silent")
        return Silent(owner);
    if (mode == "storm")
        return Storm(owner, std::atoi(argv[2]));
    if (mode == "gtk-text")
        return GtkText(owner);
    if (mode == "withdrawn")
        return Withdrawn(owner);
    if (mode == "fresh-targets")
        return FreshTargets(owner, std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "flood")
        return Flood(owner, std::atol(argv[2]));
    if (mode == "picture")
        return Picture(owner, png, std::atoi(argv[3]));
    return Text(owner, *options);
}
