// What a host reads from the bundle without running the plug-in: Contents/Resources/moduleinfo.json and its
// snapshots, and on Windows the module's version resource. Each must say what the module's factory says.

#include "host_support.h"
#include "json_reader.h"

#include "pluginterfaces/gui/iplugview.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

using namespace testhost;
namespace fs = std::filesystem;

// Walks up three levels from the module file, so it holds only while modulePath points at the
// binary inside a bundle laid out as described.
fs::path bundleDir() {
    // <bundle>/Contents/<architecture>/<module>
    return fs::path(modulePath()).parent_path().parent_path().parent_path();
}

// Reads the whole JSON file into one string before parsing; a parse error is reported as a
// non-fatal failure and whatever read produced is still returned, so callers' checks on its kind
// stop the test.
Json readModuleInfo() {
    std::ifstream file(bundleDir() / "Contents" / "Resources" / "moduleinfo.json", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string content = text.str();
    JsonReader reader(content);
    Json root = reader.read();
    EXPECT_TRUE(reader.error().empty()) << reader.error();
    return root;
}

// Holds the 32 characters of the text form plus the terminator; FUID::fromTUID turns the raw 16
// bytes into the object that formats them.
std::string classIdText(const TUID cid) {
    char text[33] = {};
    FUID::fromTUID(cid).toString(text);
    return text;
}

// The snapshot file name hosts look for: scale 1 has no suffix, others "_<scale, one decimal>x".
std::string snapshotName(const std::string& cid, double scale) {
    // Compared exactly, so only a scale of exactly 1.0 drops the suffix; 2.0 gives
    // "<cid>_snapshot_2.0x.png".
    if (scale == 1.0)
        return cid + "_snapshot.png";
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_snapshot_%.1fx.png", scale);
    return cid + suffix;
}

TEST_F(HostTest, ModuleInfoSaysWhatTheFactorySays) {
    const Json info = readModuleInfo();
    ASSERT_EQ(info.kind, Json::Object);
    // Key lists are compared as vectors, so the file must hold exactly these keys and in this
    // order.
    EXPECT_EQ(info.keys(), (std::vector<std::string>{"Name", "Version", "Factory Info", "Classes"}));

    // The module's name is its file name without the extension; the bundle carries the same name.
    EXPECT_EQ(info["Name"].text, fs::path(modulePath()).stem().string());
    // The bundle folder itself must be named after the module plus ".vst3".
    EXPECT_EQ(bundleDir().filename().string(), info["Name"].text + ".vst3");

    PFactoryInfo factoryInfo{};
    ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
    const Json& fi = info["Factory Info"];
    EXPECT_EQ(fi.keys(), (std::vector<std::string>{"Vendor", "URL", "E-Mail", "Flags"}));
    EXPECT_EQ(fi["Vendor"].text, factoryInfo.vendor);
    EXPECT_EQ(fi["URL"].text, factoryInfo.url);
    EXPECT_EQ(fi["E-Mail"].text, factoryInfo.email);
    // Maps each JSON flag key to its bit in PFactoryInfo::flags; the size check first rules out
    // extra or missing keys, then each key must be a Boolean equal to whether its bit is set.
    const struct {
        const char* key;
        int32 flag;
    } flags[] = {{"Unicode", PFactoryInfo::kUnicode},
                 {"Classes Discardable", PFactoryInfo::kClassesDiscardable},
                 {"Component Non Discardable", PFactoryInfo::kComponentNonDiscardable}};
    ASSERT_EQ(fi["Flags"].members.size(), 3u);
    for (const auto& f : flags) {
        ASSERT_EQ(fi["Flags"][f.key].kind, Json::Boolean) << f.key;
        EXPECT_EQ(fi["Flags"][f.key].boolean, (factoryInfo.flags & f.flag) != 0) << f.key;
    }

    // getClassInfo2 lives on the second factory interface, which query hands back with a reference
    // that Owned releases.
    Owned<IPluginFactory2> factory2(query<IPluginFactory2>(factory.get()));
    ASSERT_NE(factory2, nullptr);
    const Json& classes = info["Classes"];
    ASSERT_EQ(classes.kind, Json::Array);
    // One array entry per class, compared by index, so the file's class order must follow the
    // factory's.
    ASSERT_EQ(static_cast<int32>(classes.items.size()), factory->countClasses());
    for (int32 i = 0; i < factory->countClasses(); ++i) {
        PClassInfo2 ci{};
        ASSERT_EQ(factory2->getClassInfo2(i, &ci), kResultOk);
        const Json& c = classes.items[i];
        EXPECT_EQ(c.keys(), (std::vector<std::string>{"CID", "Category", "Name", "Vendor", "Version", "SDKVersion",
                                                      "Sub Categories", "Class Flags", "Cardinality", "Snapshots"}));
        EXPECT_EQ(c["CID"].text, classIdText(ci.cid));
        EXPECT_EQ(c["Category"].text, ci.category);
        EXPECT_EQ(c["Name"].text, ci.name);
        // An empty class vendor means the factory's.
        EXPECT_EQ(c["Vendor"].text, *ci.vendor ? ci.vendor : factoryInfo.vendor);
        EXPECT_EQ(c["Version"].text, ci.version);
        // Checked inside the loop, so with several classes every class would need the module's
        // version.
        EXPECT_EQ(info["Version"].text, ci.version) << "the module's version is its one class's";
        EXPECT_EQ(c["SDKVersion"].text, ci.sdkVersion);
        // Rebuilds the factory's bar-separated list: items ["Fx", "Dynamics"] join to
        // "Fx|Dynamics", and an empty array gives an empty string.
        std::string joined;
        for (const Json& sub : c["Sub Categories"].items)
            joined += (joined.empty() ? "" : "|") + sub.text;
        EXPECT_EQ(joined, ci.subCategories);
        // JSON numbers come back as doubles, so the integer fields are widened before comparing.
        EXPECT_EQ(c["Class Flags"].number, static_cast<double>(ci.classFlags));
        EXPECT_EQ(c["Cardinality"].number, static_cast<double>(ci.cardinality));
    }
}

// Every listed snapshot is in the bundle under the name hosts look for, every picture in the bundle is
// listed, and there are pictures at scale 1 and 2 exactly when the plug-in has an editor.
TEST_F(HostTest, SnapshotsAreThereWhenThereIsAnEditor) {
    const Json info = readModuleInfo();
    ASSERT_EQ(info["Classes"].items.size(), 1u);
    const Json& c = info["Classes"].items[0];
    const std::string cid = c["CID"].text;

    std::set<std::string> listed;
    std::set<double> scales;
    for (const Json& s : c["Snapshots"].items) {
        // A set gathers the scales, so a repeated scale counts once there; its path is still
        // checked.
        const double scale = s["Scale Factor"].number;
        scales.insert(scale);
        EXPECT_EQ(s["Path"].text, "Contents/Resources/Snapshots/" + snapshotName(cid, scale));
        // Each listed path is relative to the bundle folder and must name an existing regular
        // file.
        EXPECT_TRUE(fs::is_regular_file(bundleDir() / s["Path"].text)) << s["Path"].text;
        listed.insert(fs::path(s["Path"].text).filename().string());
    }
    std::set<std::string> present;
    const fs::path folder = bundleDir() / "Contents" / "Resources" / "Snapshots";
    // A bundle with no Snapshots folder leaves present empty, which then passes only if nothing
    // was listed.
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            present.insert(entry.path().filename().string());
    // Set equality catches both listed files that are absent and files in the folder that nothing
    // lists.
    EXPECT_EQ(present, listed);

    // The instance is prepared before asking for a view; a null view means no editor, and then no
    // snapshot may be listed at all.
    Instance instance(factory.get());
    ASSERT_TRUE(instance.prepare(48000, kSample32));
    Owned<IPlugView> editor(instance.controller->createView(ViewType::kEditor));
    EXPECT_EQ(scales, (editor ? std::set<double>{1.0, 2.0} : std::set<double>{}));
}

#if defined(_WIN32)
// A string of the module's version resource, in the language its translation table names first.
class VersionResource {
public:
    // A size of zero means the file has no version resource; either that or a failed read leaves
    // data empty, which empty() reports.
    explicit VersionResource(const std::string& path) {
        const std::wstring wide(path.begin(), path.end());
        DWORD ignored = 0;
        data.resize(GetFileVersionInfoSizeW(wide.c_str(), &ignored));
        if (data.empty() || !GetFileVersionInfoW(wide.c_str(), 0, static_cast<DWORD>(data.size()), data.data()))
            data.clear();
    }
    bool empty() const { return data.empty(); }

    // The root block "\" holds the fixed file info; a missing block or one shorter than
    // VS_FIXEDFILEINFO gives null.
    const VS_FIXEDFILEINFO* fixed() const {
        void* value = nullptr;
        UINT size = 0;
        if (!VerQueryValueW(data.data(), L"\\", &value, &size) || size < sizeof(VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(value);
    }
    // The first translation: language in the low word, code page in the high word.
    DWORD translation() const {
        void* value = nullptr;
        UINT size = 0;
        // Needs at least one language and code-page pair of two WORDs; otherwise returns 0.
        if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &size) || size < 4)
            return 0;
        const WORD* pair = static_cast<const WORD*>(value);
        return MAKELONG(pair[0], pair[1]);
    }
    // Builds the key from the first translation: language 0x0409 with code page 1200 (0x04B0)
    // gives "\StringFileInfo\040904B0\<name>".
    std::string text(const char* name) const {
        wchar_t key[128];
        std::swprintf(key, 128, L"\\StringFileInfo\\%04X%04X\\%hs", LOWORD(translation()), HIWORD(translation()), name);
        void* value = nullptr;
        UINT size = 0;
        // A missing or empty value yields "<missing>" so the failing comparison shows what was
        // absent.
        if (!VerQueryValueW(data.data(), key, &value, &size) || size == 0)
            return "<missing>";
        std::string out;
        for (const wchar_t* c = static_cast<const wchar_t*>(value); *c; ++c)
            out.push_back(static_cast<char>(*c));
        return out;
    }

private:
    std::vector<unsigned char> data;
};

TEST_F(HostTest, VersionResourceSaysWhatTheFactorySays) {
    const VersionResource resource(modulePath());
    ASSERT_FALSE(resource.empty()) << "the module has no version resource";
    PFactoryInfo factoryInfo{};
    PClassInfo2 ci{};
    Owned<IPluginFactory2> factory2(query<IPluginFactory2>(factory.get()));
    ASSERT_NE(factory2, nullptr);
    ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
    ASSERT_EQ(factory2->getClassInfo2(0, &ci), kResultOk);

    unsigned major = 0, minor = 0, patch = 0;
    // The class version must be exactly three dot-separated numbers, such as "1.0.0".
    ASSERT_EQ(std::sscanf(ci.version, "%u.%u.%u", &major, &minor, &patch), 3) << ci.version;
    const VS_FIXEDFILEINFO* fixed = resource.fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // MAKELONG puts its first argument in the low word: "1.2.3" must give 0x00010002 for the high
    // half and 0x00030000 for the low half, whose low word is zero.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(minor, major));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, patch));
    // The product version must repeat the file version in both halves.
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

    EXPECT_EQ(resource.translation(), MAKELONG(0x0409, 1200)) << "US English, Unicode";
    EXPECT_EQ(resource.text("CompanyName"), factoryInfo.vendor);
    EXPECT_EQ(resource.text("ProductName"), ci.name);
    EXPECT_EQ(resource.text("FileVersion"), ci.version);
    EXPECT_EQ(resource.text("ProductVersion"), ci.version);
    EXPECT_EQ(resource.text("OriginalFilename"), fs::path(modulePath()).filename().string());
    // rfind at position 0 only matches a prefix, so the description must start with the class name
    // and may go on after it.
    EXPECT_EQ(resource.text("FileDescription").rfind(ci.name, 0), 0u) << resource.text("FileDescription");
}
#endif

} // namespace
