#pragma once
// The host's side of context menus: a component handler that also offers IComponentHandler3 and records
// each menu a view asks for, and the menus it hands out, which record where they pop up, the items they
// hold then, and whether the view released them.

#include "support/edit_calls.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"

#include <memory>
#include <string>
#include <vector>

namespace kt514::vst3::test {

class RecordingMenu : public Steinberg::Vst::IContextMenu {
public:
    // A host fills its menu with its own items before the view sees it; this one with one.
    RecordingMenu();

    std::vector<Item> items;
    std::vector<std::string> calls; // "popup(x, y) with N items", "addItem ...", "removeItem ..."
    int references = 1;             // the handler's, given to the view

    Steinberg::int32 PLUGIN_API getItemCount() override { return static_cast<Steinberg::int32>(items.size()); }
    Steinberg::tresult PLUGIN_API getItem(Steinberg::int32 index, Item& item,
                                          Steinberg::Vst::IContextMenuTarget** target) override;
    Steinberg::tresult PLUGIN_API addItem(const Item& item, Steinberg::Vst::IContextMenuTarget* target) override;
    Steinberg::tresult PLUGIN_API removeItem(const Item& item, Steinberg::Vst::IContextMenuTarget* target) override;
    Steinberg::tresult PLUGIN_API popup(Steinberg::UCoord x, Steinberg::UCoord y) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return static_cast<Steinberg::uint32>(++references); }
    Steinberg::uint32 PLUGIN_API release() override { return static_cast<Steinberg::uint32>(--references); }
};

// Records edits as RecordingHandler does, and every context menu asked for.
class MenuRecordingHandler : public RecordingHandler, public Steinberg::Vst::IComponentHandler3 {
public:
    struct Request {
        Steinberg::IPlugView* view;
        bool hasParameter;
        Steinberg::Vst::ParamID id;
        std::unique_ptr<RecordingMenu> menu;
    };
    std::vector<Request> requests;

    Steinberg::Vst::IContextMenu* PLUGIN_API createContextMenu(Steinberg::IPlugView* view,
                                                               const Steinberg::Vst::ParamID* id) override;

    // Each request and what became of its menu, e.g. "menu for 2: popup(200, 944) with 1 items; released".
    std::string transcript(Steinberg::IPlugView* expectedView) const;
    // The transcript of one menu for the parameter, popped up at (x, y) with the host's item and released.
    static std::string popupAt(Steinberg::Vst::ParamID id, int x, int y);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

} // namespace kt514::vst3::test
