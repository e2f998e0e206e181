// Limits on what scene data may ask for: each is an error naming the file and
// the place in it, never a crash or a run out of memory. Fixture files are
// written by each test into its own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio.hpp"
#include "platform/data/scene_loader.hpp"
#include "register_types_once.hpp"

namespace {

namespace fs = std::filesystem;

// An assets folder named "assets" under a fresh temporary folder.
class Assets {
  public:
    // The parent folder is removed first, so files left by an earlier run cannot be read by this
    // one. The test string keeps the folders of different tests apart, so two tests must not share
    // one.
    explicit Assets(const std::string& test) {
        // The last part has to be "assets": the loader puts the root folder's name in front of
        // file names in its errors, and the tests compare against "assets/scenes/...".
        root_ = fs::path(testing::TempDir()) / ("sw_limits_" + test) / "assets";
        fs::remove_all(root_.parent_path());
        fs::create_directories(root_ / "scenes");
        fs::create_directories(root_ / "prefabs");
    }
    // Removing the parent takes the whole sw_limits_ folder away, not just the assets folder in
    // it.
    ~Assets() { fs::remove_all(root_.parent_path()); }
    void write(const std::string& file, const std::string& text) const {
        fs::create_directories((root_ / file).parent_path());
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before a load reads it. Opening truncates, which lets one test write the same file again
        // and again.
        std::ofstream(root_ / file) << text;
    }
    // Registers the component types before handing out the root, so a scene text can name them.
    // The null second member means the objects are built without a world.
    sw::SceneSource source() const {
        test_support::register_types_once();
        return {root_, nullptr};
    }

  private:
    fs::path root_;
};

// A ".." counts only as a whole path part: "levels/../../a.json" climbs out of scenes/ and is
// refused, while "menus/a..b.json" merely has dots in a name and loads.
TEST(SceneList, FileNamesStayInsideTheScenesFolder) {
    struct Case {
        const char* list;
        const char* pointer;  // empty: the list loads
    } cases[] = {
        {R"({"scenes": [{"name": "A", "file": "a.json"}, {"name": "B", "file": "../b.json"}]})",
         "/scenes/1/file"},
        {R"({"scenes": [{"name": "A", "file": "/etc/a.json"}]})", "/scenes/0/file"},
        {R"({"scenes": [{"name": "A", "file": "levels/../../a.json"}]})", "/scenes/0/file"},
        {R"({"scenes": [{"name": "A", "file": ""}]})", "/scenes/0/file"},
        {R"({"persistent": "../boot.json", "scenes": []})", "/persistent"},
        {R"({"persistent": "/boot.json", "scenes": []})", "/persistent"},
        {R"({"persistent": "boot.json", "scenes": [{"name": "A", "file": "menus/a..b.json"}]})",
         ""},
    };
    Assets assets("list");
    for (const Case& c : cases) {
        assets.write("scenes/scenes.json", c.list);
        sw::LoadError error;
        auto list = sw::load_scene_list(assets.source(), error);
        if (!*c.pointer) {
            ASSERT_TRUE(list) << c.list << ": " << error.message();
            // The accepted name comes back with "scenes/" in front, the form that load_scene_file
            // takes.
            EXPECT_EQ(list->scenes[0].file, "scenes/menus/a..b.json");
            continue;
        }
        ASSERT_FALSE(list) << c.list;
        EXPECT_EQ(error.message(), std::string("assets/scenes/scenes.json: ") + c.pointer +
                                       ": a scene file is named by its path inside scenes/");
    }
}

// The game starts at scene 0: an empty list is the list file's error.
TEST(SceneList, AnEmptyListNamesTheListFile) {
    Assets assets("empty_list");
    assets.write("scenes/scenes.json", R"({"persistent": "boot.json", "scenes": []})");
    sw::LoadError error;
    EXPECT_FALSE(sw::load_scene_list(assets.source(), error));
    EXPECT_EQ(error.message(), "assets/scenes/scenes.json: /scenes: the list has no scenes");
}

TEST(SceneObjectLimit, APrefabFanOutStopsWithAnErrorNamingWhereItWas) {
    // Ten children of the next prefab, eight deep: 10^8 objects if nothing stopped it.
    Assets assets("fanout");
    // Levels 0 to 7 each refer ten times to the next one, so nine small files describe the whole
    // tree.
    for (int level = 0; level < 8; ++level) {
        std::string children;
        for (int i = 0; i < 10; ++i)
            children += std::string(i ? ", " : "") + R"({"prefab": "fan)" +
                        std::to_string(level + 1) + R"(.json"})";
        assets.write("prefabs/fan" + std::to_string(level) + ".json",
                     R"({"name": "Fan", "children": [)" + children + "]}");
    }
    // The leaf ends the chain, which keeps the nesting finite. It is the object count that stops
    // this load, not the depth.
    assets.write("prefabs/fan8.json", R"({"name": "Leaf"})");
    assets.write("scenes/fan.json",
                 R"({"objects": [{"name": "Ground"}, {"prefab": "fan0.json"}]})");

    auto r = sw::load_scene_file("scenes/fan.json", assets.source());
    ASSERT_TRUE(r.error);
    // No partial scene is handed back, even though Ground comes before the entry that fails.
    EXPECT_TRUE(r.roots.empty());
    // Depth first, the one past the limit is a leaf down the first branches.
    EXPECT_EQ(r.error->message(),
              "assets/prefabs/fan8.json: /: assets/scenes/fan.json has more than 50000 objects "
              "with its prefabs expanded");
}

TEST(SceneObjectLimit, AsManyObjectsAsTheLimitStillLoad) {
    Assets assets("at_limit");
    // Ten prefabs of 5,000 objects: exactly the limit.
    std::string leaves;
    // 4,999 children and the prefab's own root make 5,000. The entry that places a prefab adds no
    // object of its own, or ten rows would come to 50,010 and fail.
    for (int i = 0; i < 4999; ++i) leaves += std::string(i ? ", " : "") + "{}";
    assets.write("prefabs/row.json", R"({"children": [)" + leaves + "]}");
    std::string rows;
    for (int i = 0; i < 10; ++i) rows += std::string(i ? ", " : "") + R"({"prefab": "row.json"})";
    assets.write("scenes/full.json", R"({"objects": [)" + rows + "]}");
    auto r = sw::load_scene_file("scenes/full.json", assets.source());
    // The streamed message is evaluated only when the check fails, so a null error is not
    // dereferenced on success.
    EXPECT_FALSE(r.error) << r.error->message();
    // One more is too many.
    assets.write("scenes/full.json", R"({"objects": [)" + rows + ", {}]}");
    r = sw::load_scene_file("scenes/full.json", assets.source());
    ASSERT_TRUE(r.error);
    // Entry 10 is the eleventh and holds object 50,001. The first path is where loading stopped
    // and the second is the scene being counted; they differ when the limit is hit inside a
    // prefab.
    EXPECT_EQ(r.error->message(),
              "assets/scenes/full.json: /objects/10: assets/scenes/full.json has more than 50000 "
              "objects with its prefabs expanded");
}

TEST(ClipNames, CheckedAgainstTheCatalogueAtLoad) {
    struct Case {
        const char* file;       // where the bad name is
        const char* component;  // the component naming a clip
        const char* pointer;    // empty: it loads
    } cases[] = {
        {"scenes/s.json", R"({"type": "AudioSource", "clip": "hron"})",
         "/objects/0/components/0/clip"},
        {"scenes/s.json", R"({"type": "SoundManager", "buttonClick": "clik"})",
         "/objects/0/components/0/buttonClick"},
        {"prefabs/p.json", R"({"type": "AudioSource", "clip": "Horn"})", "/components/0/clip"},
        {"scenes/s.json", R"({"type": "AudioSource", "clip": "horn"})", ""},
        {"scenes/s.json", R"({"type": "AudioSource", "clip": ""})", ""},
    };
    // The clip catalogue is shared by the whole process. Clearing it first leaves horn and click
    // as the only known names, which the "known" list below depends on.
    sw::reset_audio();
    sw::register_clip("horn", 0.9);
    sw::register_clip("click", 0.05);
    Assets assets("clips");
    for (const Case& c : cases) {
        std::string entry =
            R"({"name": "Speaker", "components": [)" + std::string(c.component) + "]}";
        // For a prefab case the scene only refers to p.json, so the error has to name the prefab
        // file and its pointer starts at that file's root, without "/objects/0".
        bool in_prefab = std::string(c.file).starts_with("prefabs/");
        assets.write("prefabs/p.json", entry);
        assets.write("scenes/s.json",
                     "{\"objects\": [" + (in_prefab ? R"({"prefab": "p.json"})" : entry) + "]}");
        auto r = sw::load_scene_file("scenes/s.json", assets.source());
        if (!*c.pointer) {
            EXPECT_FALSE(r.error) << c.component << ": " << r.error->message();
            continue;
        }
        ASSERT_TRUE(r.error) << c.component;
        EXPECT_EQ(r.error->file, std::string("assets/") + c.file) << r.error->message();
        EXPECT_EQ(r.error->pointer, c.pointer) << r.error->message();
        // Horn was registered before click, yet click is listed first: the order does not follow
        // registration.
        EXPECT_NE(r.error->reason.find("(known: click, horn)"), std::string::npos)
            << r.error->message();
    }
    // Leaves no clips behind for tests that run later in the same process.
    sw::reset_audio();
}

TEST(ClipNames, WithoutACatalogueAnyNameLoads) {
    // No clip index was read: the game runs silent rather than not at all.
    sw::reset_audio();
    Assets assets("no_catalogue");
    // This is the same misspelt clip that the test above rejects; only the empty catalogue makes
    // it acceptable here.
    assets.write("scenes/s.json",
                 R"({"objects": [{"components": [{"type": "AudioSource", "clip": "hron"}]}]})");
    auto r = sw::load_scene_file("scenes/s.json", assets.source());
    EXPECT_FALSE(r.error) << r.error->message();
}

}  // namespace
