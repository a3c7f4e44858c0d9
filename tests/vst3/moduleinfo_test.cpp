// stavel-vst3-moduleinfo over the bundle: the file it writes says what the factory says (hosts
// list the module from it without loading it), and the bundle ships that file.

#include <stdlib.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "hosting/uid_text.h"
#include "hosting/utf16.h"
#include "test_paths.h"
#include "vst3_fixture.h"

namespace stavel::test {
namespace {

using nlohmann::json;

#if defined(_WIN32)
// The C runtime's twin of mkdtemp: a unique name from the template, then the folder.
char* mkdtemp(char* pattern) {
    // _mktemp writes the unique name into pattern itself and returns null if it finds none.
    // create_directory returns false when the folder already exists, so a name taken in the
    // meantime gives null as well.
    return _mktemp(pattern) && std::filesystem::create_directory(pattern) ? pattern : nullptr;
}
#endif

class Vst3ModuleInfo : public Vst3Module {
protected:
    void SetUp() override {
        Vst3Module::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "stavel-moduleinfo-XXXXXX").string();
        // mkdtemp replaces the X's in the string's own buffer, so pattern has to be writable and
        // holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Set only once the folder exists; TearDown takes an empty dir_ to mean there is nothing
        // to remove.
        dir_ = pattern;
        // Only a path so far: the file appears when the tool writes it, and the last test relies
        // on its absence.
        output_ = (dir_ / "moduleinfo.json").string();
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so dir_ can still be
        // empty here.
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // The tool's exit status for `arguments`.
    int run_tool(const std::vector<std::string>& arguments) const {
        // The line goes through the shell, so the tool's path and the arguments are quoted to keep
        // a path with spaces in one piece.
        std::string command = quoted(STAVEL_VST3_MODULEINFO_TOOL);
        for (const std::string& a : arguments) {
            command += ' ';
            command += quoted(a);
        }
#if defined(_WIN32)
        // cmd.exe takes away the outer quotes of a line that starts with one; its status is the exit code.
        return std::system(('"' + command + " >NUL 2>&1\"").c_str());
#else
        // The order counts: stdout goes to /dev/null first and stderr then follows it. The other
        // way round, stderr would still reach the test's output.
        command += " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        // system() returns a wait status, not the exit code, which has to be taken out of it. A
        // tool ended by a signal gives -1, which is none of the 0, 1 and 2 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    }
    static std::string quoted(std::string s) {
#if defined(_WIN32)
        constexpr char quote = '"';
#else
        // Inside single quotes sh expands nothing; cmd.exe groups words only by double quotes.
        constexpr char quote = '\'';
#endif
        s.insert(s.begin(), quote);
        s.push_back(quote);
        return s;
    }

    std::filesystem::path dir_;
    std::string output_;
};

json read_json(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    // With exceptions off, bad text gives a discarded value for the caller to check. A file that
    // cannot be opened leaves the text empty and ends the same way.
    return json::parse(text.str(), nullptr, false);
}

// The file lists sub categories as an array, the factory as one string with bars between them. For
// example, ["Fx", "Dynamics"] becomes "Fx|Dynamics"; an empty list gives an empty string.
std::string split_back(const json& list) {
    std::string joined;
    for (const json& part : list) {
        if (!joined.empty()) joined += '|';
        joined += part.get<std::string>();
    }
    return joined;
}

TEST_F(Vst3ModuleInfo, TheFileSaysWhatTheFactorySays) {
    // A made-up version, so the check on info["Version"] passes only if the tool takes it from its
    // command line. The class's own version is compared with the factory's further down.
    ASSERT_EQ(run_tool({vst3_bundle_path(), "-version", "9.8.7", "-output", output_}), 0);
    const json info = read_json(output_);
    ASSERT_FALSE(info.is_discarded()) << "not JSON";

    EXPECT_EQ(info["Name"], "Stavel");
    EXPECT_EQ(info["Version"], "9.8.7");
    PFactoryInfo factory_info{};
    ASSERT_EQ(factory().getFactoryInfo(&factory_info), kResultOk);
    const json& f = info["Factory Info"];
    EXPECT_EQ(f["Vendor"], factory_info.vendor);
    EXPECT_EQ(f["URL"], factory_info.url);
    EXPECT_EQ(f["E-Mail"], factory_info.email);
    // The flags are spelled out as expected values here, not derived from factory_info.flags.
    EXPECT_EQ(f["Flags"]["Unicode"], true);
    EXPECT_EQ(f["Flags"]["Classes Discardable"], false);
    EXPECT_EQ(f["Flags"]["Component Non Discardable"], false);
    EXPECT_EQ(info["Compatibility"], json::array());

    ASSERT_EQ(info["Classes"].size(), std::size_t(factory().countClasses()));
    const auto factory3 = query<IPluginFactory3>(&factory());
    ASSERT_TRUE(factory3);
    PClassInfoW w{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &w), kResultOk);
    // Only the first class is compared field by field; the size check above covers the number of
    // classes.
    const json& c = info["Classes"][0];
    EXPECT_EQ(c["CID"], hosting::uid_text(w.cid));
    // The line above shows that file and factory agree; this one holds both to the pinned id, so
    // an id changed in both places still fails.
    EXPECT_EQ(c["CID"], hosting::uid_text(stavel_class_id));
    EXPECT_EQ(c["Category"], w.category);
    // Name, vendor and versions are UTF-16 in PClassInfoW and are converted before comparing.
    // Category and sub categories are plain char fields and need no conversion.
    EXPECT_EQ(c["Name"], hosting::utf8_of_field(w.name));
    EXPECT_EQ(c["Vendor"], hosting::utf8_of_field(w.vendor));
    EXPECT_EQ(c["Version"], hosting::utf8_of_field(w.version));
    EXPECT_EQ(c["SDKVersion"], hosting::utf8_of_field(w.sdkVersion));
    EXPECT_EQ(split_back(c["Sub Categories"]), w.subCategories);
    EXPECT_EQ(c["Class Flags"], w.classFlags);
    EXPECT_EQ(c["Cardinality"], w.cardinality);
    EXPECT_EQ(c["Snapshots"], json::array());
}

TEST_F(Vst3ModuleInfo, TheBundleShipsTheToolsFile) {
    ASSERT_EQ(run_tool({vst3_bundle_path(), "-version", STAVEL_VERSION, "-output", output_}), 0);
    const json shipped = read_json(vst3_bundle_path() + "/Contents/Resources/moduleinfo.json");
    ASSERT_FALSE(shipped.is_discarded()) << "the bundle's moduleinfo.json is not JSON";
    // Parsed values are compared, not bytes, so layout and the order of keys in an object do not
    // matter.
    EXPECT_EQ(shipped, read_json(output_));
}

TEST_F(Vst3ModuleInfo, NothingIsWrittenForABadBundleOrCommandLine) {
    // The folder was made for this test and holds nothing yet, so the bundle is certain to be
    // missing.
    const std::string missing = (dir_ / "Missing.vst3").string();
    // Status 1 is for a well-formed command line whose bundle cannot be used; 2 is for a command
    // line the tool cannot accept.
    EXPECT_EQ(run_tool({missing, "-version", "1.0", "-output", output_}), 1);
    EXPECT_EQ(run_tool({vst3_bundle_path(), "-output", output_}), 2) << "no version";
    EXPECT_EQ(run_tool({"-version", "1.0", "-output", output_}), 2) << "no bundle";
    EXPECT_EQ(run_tool({vst3_bundle_path(), "-version", "1.0", "-output"}), 2) << "no output file after -output";
    EXPECT_EQ(run_tool({vst3_bundle_path(), "-version", "1.0", "-what", "x"}), 2);
    // Three of the runs above named output_, and none may have left a file there, not even an
    // empty one.
    EXPECT_FALSE(std::filesystem::exists(output_));
}

} // namespace
} // namespace stavel::test
