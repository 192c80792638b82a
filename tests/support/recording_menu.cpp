/*
 * Implements the host's side of context menus. Each menu logs its calls as strings, and the
 * handler creates one per request and keeps it owned in requests. transcript then renders every
 * request with its calls and the menu's remaining reference count.
 */
#include "support/recording_menu.h"

#include "pluginterfaces/base/ustring.h"

namespace kt514::vst3::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

RecordingMenu::RecordingMenu() {
    Item item{};
    // The item's name buffer is treated as 128 characters wide.
    UString(item.name, 128).fromAscii("Host item");
    item.tag = 1;
    items.push_back(item);
}

tresult PLUGIN_API RecordingMenu::getItem(int32 index, Item& item, IContextMenuTarget** target) {
    // Rejects negative and past-the-end indexes; a requested target is set to null because these
    // items carry none.
    if (index < 0 || index >= getItemCount())
        return kInvalidArgument;
    item = items[static_cast<size_t>(index)];
    if (target)
        *target = nullptr;
    return kResultOk;
}

tresult PLUGIN_API RecordingMenu::addItem(const Item& item, IContextMenuTarget*) {
    items.push_back(item);
    calls.push_back("addItem " + std::to_string(item.tag));
    return kResultOk;
}

// Only logs the call; items is unchanged, so a later popup still reports the count from before the
// removal.
tresult PLUGIN_API RecordingMenu::removeItem(const Item& item, IContextMenuTarget*) {
    calls.push_back("removeItem " + std::to_string(item.tag));
    return kResultOk;
}

tresult PLUGIN_API RecordingMenu::popup(UCoord x, UCoord y) {
    calls.push_back("popup(" + std::to_string(x) + ", " + std::to_string(y) + ") with " + std::to_string(items.size()) +
                    " items");
    return kResultOk;
}

tresult PLUGIN_API RecordingMenu::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, IContextMenu::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        // Counts the reference handed out through obj, so a view that queries the menu must
        // release it again before the transcript shows it released.
        addRef();
        *obj = static_cast<IContextMenu*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

IContextMenu* PLUGIN_API MenuRecordingHandler::createContextMenu(IPlugView* view, const ParamID* id) {
    // The request owns the menu; the view gets a raw pointer carrying the starting reference of 1,
    // which its release brings to 0.
    requests.push_back({view, id != nullptr, id ? *id : 0, std::make_unique<RecordingMenu>()});
    return requests.back().menu.get();
}

std::string MenuRecordingHandler::transcript(IPlugView* expectedView) const {
    std::string out;
    for (const Request& r : requests) {
        // Requests are joined with "; ", and each menu's calls follow its heading after ": ".
        out += out.empty() ? "" : "; ";
        out += "menu for " + (r.hasParameter ? std::to_string(r.id) : std::string("no parameter"));
        if (r.view != expectedView)
            out += " of another view";
        for (const std::string& call : r.menu->calls)
            out += ": " + call;
        // references starts at 1, so 0 means the view released what it was given; 2 would mean one
        // queried reference was never released.
        out += r.menu->references == 0 ? ", released" : ", " + std::to_string(r.menu->references) + " references left";
    }
    return out;
}

std::string MenuRecordingHandler::popupAt(ParamID id, int x, int y) {
    // Equals transcript's output for a single request from the expected view whose only call was
    // popup, with the constructor's one item, released.
    return "menu for " + std::to_string(id) + ": popup(" + std::to_string(x) + ", " + std::to_string(y) +
           ") with 1 items, released";
}

tresult PLUGIN_API MenuRecordingHandler::queryInterface(const TUID iid, void** obj) {
    // Answered here without addRef, matching this handler's uncounted addRef and release; every
    // other interface goes to RecordingHandler.
    if (FUnknownPrivate::iidEqual(iid, IComponentHandler3::iid)) {
        *obj = static_cast<IComponentHandler3*>(this);
        return kResultOk;
    }
    return RecordingHandler::queryInterface(iid, obj);
}

} // namespace kt514::vst3::test
