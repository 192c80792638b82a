#pragma once
// How a host's window takes in a plug-in's child window. Hosts differ, and a view must appear in each:
// some leave the child alone, some embed it with the XEmbed protocol. The embedder has a connection
// of its own and handles its events on the host's run loop, as a host's toolkit does.

#include "host/run_loop.h"
#include "host/uncounted.h"
#include "host/x11_window.h"

#include <xcb/xcb.h>

#include <string>

namespace norvel::host {

enum class Embedding {
    // Watches nothing and maps nothing: the child must show itself (a host that knows no XEmbed).
    None,
    // Watches for children and does nothing with them (a toolkit's window that knows no XEmbed).
    WatchOnly,
    // As the SDK's reference host: takes a new child only if it already carries _XEMBED_INFO
    // and is not mapped (else refuses it), maps it, then sends XEMBED_EMBEDDED_NOTIFY,
    // XEMBED_WINDOW_ACTIVATE and XEMBED_FOCUS_IN.
    StrictXEmbed,
    // As JUCE's embedder: a child without _XEMBED_INFO is mapped at once; one with it is announced with
    // XEMBED_EMBEDDED_NOTIFY and mapped or unmapped whenever its XEMBED_MAPPED flag changes.
    JuceXEmbed,
};

const char* nameOf(Embedding embedding);

class X11Embedder : public Steinberg::Linux::IEventHandler {
public:
    // Watches the window for children from the moment it is made; joins the run loop unless None.
    X11Embedder(const X11Window& window, RunLoop& loop, Embedding embedding);
    ~X11Embedder();
    X11Embedder(const X11Embedder&) = delete;
    X11Embedder& operator=(const X11Embedder&) = delete;

    // Why a strict embedder refused a child, in the reference host's words; empty when it took all.
    const std::string& refusal() const { return refusal_; }

    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    NORVEL_HOST_UNCOUNTED

private:
    struct EmbedInfo {
        std::uint32_t version, flags;
    };
    bool readInfo(xcb_window_t child, EmbedInfo& info) const;
    void send(xcb_window_t child, std::uint32_t message, std::uint32_t detail = 0, std::uint32_t data1 = 0,
              std::uint32_t data2 = 0) const;
    void embedStrictly(xcb_window_t child);
    void followMapping();

    xcb_window_t parent;
    RunLoop& loop;
    const Embedding embedding;
    xcb_connection_t* connection = nullptr;
    xcb_atom_t infoAtom = XCB_ATOM_NONE, messageAtom = XCB_ATOM_NONE;
    std::string refusal_;
    // JuceXEmbed: its one child and whether it mapped it.
    xcb_window_t client = 0;
    bool clientMapped = false;
};

} // namespace norvel::host
