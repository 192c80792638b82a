/*
 * Implements the embedding behaviours on an X connection of its own. The constructor subscribes to
 * substructure notifications on the host window and joins the run loop, and onFDIsSet drains the
 * connection's events. Under StrictXEmbed, a new child of the host window is embedded in one pass
 * by embedStrictly. Under JuceXEmbed, it is kept as client, watched for property changes, and
 * mapped or unmapped by followMapping. Both paths use readInfo and send, whose two atoms are
 * interned once in the constructor.
 */
#include "host/x11_embedder.h"

#include <cstdlib>
#include <cstring>

namespace norvel::host {

using namespace Steinberg;

namespace {

// The XEMBED_MAPPED bit of the flags word in _XEMBED_INFO.
constexpr std::uint32_t kXEmbedMapped = 1;
// XEmbed messages and the focus detail that the reference host sends.
constexpr std::uint32_t kEmbeddedNotify = 0, kWindowActivate = 1, kFocusIn = 4, kFocusFirst = 1;

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    // A blocking round trip; only_if_exists is 0, so the server creates the atom if it lacks it.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

} // namespace

const char* nameOf(Embedding embedding) {
    switch (embedding) {
    case Embedding::None:
        return "NoEmbedder";
    case Embedding::WatchOnly:
        return "WatchOnly";
    case Embedding::StrictXEmbed:
        return "StrictXEmbed";
    case Embedding::JuceXEmbed:
        return "JuceXEmbed";
    }
    return "";
}

X11Embedder::X11Embedder(const X11Window& window, RunLoop& loop, Embedding embedding)
    : parent(window.window()), loop(loop), embedding(embedding) {
    // With None or an invalid window, connection stays null, so no handler is registered and the
    // destructor does nothing.
    if (embedding == Embedding::None || !window.valid())
        return;
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return;
    infoAtom = atomNamed(connection, "_XEMBED_INFO");
    messageAtom = atomNamed(connection, "_XEMBED");
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, parent, XCB_CW_EVENT_MASK, &events);
    // This round trip returns once the event mask is in place, so children created after the
    // constructor returns are reported.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // WatchOnly registers too, and its events are read and dropped.
    loop.registerEventHandler(this, xcb_get_file_descriptor(connection));
}

X11Embedder::~X11Embedder() {
    if (!connection)
        return;
    loop.unregisterEventHandler(this);
    xcb_disconnect(connection);
}

bool X11Embedder::readInfo(xcb_window_t child, EmbedInfo& info) const {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, child, infoAtom, infoAtom, 0, 2), nullptr);
    // Two 32-bit values, version then flags, make eight bytes; anything else counts as no info.
    const bool found = reply && reply->format == 32 && xcb_get_property_value_length(reply) == 8;
    if (found) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        info = {values[0], values[1]};
    }
    std::free(reply);
    return found;
}

void X11Embedder::send(xcb_window_t child, std::uint32_t message, std::uint32_t detail, std::uint32_t data1,
                       std::uint32_t data2) const {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = child;
    event.type = messageAtom;
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = message;
    event.data.data32[2] = detail;
    event.data.data32[3] = data1;
    event.data.data32[4] = data2;
    xcb_send_event(connection, 0, child, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
}

void X11Embedder::embedStrictly(xcb_window_t child) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, child), nullptr);
    if (!attributes)
        return; // gone again before the host looked
    // Anything but unmapped, viewable or unviewable, counts as already mapped.
    const bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    EmbedInfo info{};
    if (!readInfo(child, info)) {
        refusal_ = "XGetWindowProperty for _XEMBED_INFO failed";
        return;
    }
    if (mapped || (info.flags & kXEmbedMapped)) {
        refusal_ = "Window already mapped error";
        return;
    }
    xcb_map_window(connection, child);
    // data1 of XEMBED_EMBEDDED_NOTIFY carries the embedder's window, here the host window.
    send(child, kEmbeddedNotify, 0, parent, 0);
    send(child, kWindowActivate);
    send(child, kFocusIn, kFocusFirst);
}

// Maps the client when its _XEMBED_INFO says mapped, or when it has none, and unmaps it when it says not.
void X11Embedder::followMapping() {
    EmbedInfo info{};
    // A client without a readable _XEMBED_INFO is treated as wanting to be shown.
    const bool wanted = !readInfo(client, info) || (info.flags & kXEmbedMapped);
    // Nothing is sent when the wanted state has not changed, so repeated property notifications
    // cause no extra map requests.
    if (wanted == clientMapped)
        return;
    clientMapped = wanted;
    if (wanted)
        xcb_map_window(connection, client);
    else
        xcb_unmap_window(connection, client);
}

void PLUGIN_API X11Embedder::onFDIsSet(Linux::FileDescriptor) {
    // Drains every queued event, because events already read into the connection's buffer would
    // not make the descriptor readable again.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        // Masking off the high bit also accepts events that arrived through SendEvent.
        switch (event->response_type & 0x7F) {
        case XCB_CREATE_NOTIFY: {
            const auto& created = *reinterpret_cast<const xcb_create_notify_event_t*>(event);
            if (created.parent != parent)
                break;
            if (embedding == Embedding::StrictXEmbed) {
                embedStrictly(created.window);
            } else if (embedding == Embedding::JuceXEmbed) {
                client = created.window;
                // A newer child replaces the previous client, and it starts as unmapped so that
                // followMapping maps it when wanted.
                clientMapped = false;
                const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(connection, client, XCB_CW_EVENT_MASK, &events);
                EmbedInfo info{};
                if (readInfo(client, info))
                    send(client, kEmbeddedNotify, 0, parent, 0);
                followMapping();
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& property = *reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (property.window == client && client && property.atom == infoAtom)
                followMapping();
            break;
        }
        case XCB_DESTROY_NOTIFY:
            // Once client is cleared, property events are ignored until a new child arrives.
            if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == client)
                client = 0;
            break;
        }
        std::free(event);
    }
    // Sends the map, unmap and client-message requests queued above.
    xcb_flush(connection);
}

tresult PLUGIN_API X11Embedder::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, Linux::IEventHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace norvel::host
