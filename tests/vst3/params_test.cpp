// The ten parameters through IEditController: the .clap's, in its order, with the facts a VST 3
// host reads (steps, defaults, flags; no units label, the texts carry the unit), its value texts
// both ways, the normalized and plain values, and the refusals of unknown ids and values that are
// not numbers.

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "clap_reference.h"
#include "hosting/utf16.h"
#include "pinned_host_ids.h"
#include "test_paths.h"
#include "vst3_fixture.h"

namespace stavel::test {
namespace {

using hosting::utf8_of_field;

constexpr ParamID unknown_id = 4242;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// What a host reads that the .clap does not say: which parameters are lists of named values.
const std::set<uint32_t> list_ids = {source_id, segment_id, grid_id};

int32 steps_of(const ClapParam& p) { return p.stepped ? int32(p.max - p.min) : 0; }

// The .clap's value for a normalized value, and back: how texts and process changes map.
double clap_value_of(const ClapParam& p, double normalized) { return p.min + normalized * (p.max - p.min); }
double normalized_of_clap_value(const ClapParam& p, double value) {
    return p.stepped ? std::floor(value - p.min) / steps_of(p) : (value - p.min) / (p.max - p.min);
}

// The plain value hosts have stored automation in since the first release: a float's normalized
// value, a stepped parameter's step.
// Plain values are the normalized values, stepped or not, as earlier builds of the bundle
// answered: hosts have stored automation and their copies of the values in them.
double plain_of(const ClapParam&, double normalized) { return std::clamp(normalized, 0.0, 1.0); }
double normalized_of_plain(const ClapParam&, double plain) { return std::clamp(plain, 0.0, 1.0); }

// Normalized values to try: the steps of a stepped parameter, a spread over a continuous one.
std::vector<double> normalized_samples(const ClapParam& p) {
    if (!p.stepped) return {0.0, 0.1, 0.37, 0.5, 0.999, 1.0};
    std::vector<double> samples;
    for (int32 k = 0; k <= steps_of(p); ++k) samples.push_back(double(k) / steps_of(p));
    return samples;
}

class Vst3Params : public Vst3Plugin {
protected:
    void SetUp() override {
        Vst3Plugin::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(clap_.ok()) << clap_.error();
        clap_params_ = clap_.params();
        ASSERT_EQ(clap_params_.size(), 10u);
    }

    std::string text(ParamID id, double normalized) {
        String128 text{};
        EXPECT_EQ(controller().getParamStringByValue(id, normalized, text), kResultOk);
        return utf8_of_field(text);
    }
    std::optional<double> typed(ParamID id, const std::string& text) {
        std::u16string utf16 = hosting::to_utf16(text);
        ParamValue value = -1.0;
        if (controller().getParamValueByString(id, utf16.data(), value) != kResultOk) return std::nullopt;
        return value;
    }

    ClapReference clap_{clap_module_path()};
    std::vector<ClapParam> clap_params_;
};

TEST_F(Vst3Params, TheClapsTenInItsOrder) {
    ASSERT_EQ(controller().getParameterCount(), 10);
    for (int32 i = 0; i < 10; ++i) {
        const ClapParam& clap = clap_params_[std::size_t(i)];
        SCOPED_TRACE(clap.name);
        ParameterInfo info{};
        ASSERT_EQ(controller().getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, clap.id & 0x7FFFFFFFu);
        EXPECT_EQ(info.id, host_ids[std::size_t(i)]);
        EXPECT_EQ(utf8_of_field(info.title), clap.name);
        EXPECT_EQ(utf8_of_field(info.shortTitle), clap.name);
        EXPECT_EQ(utf8_of_field(info.units), "");
        EXPECT_EQ(info.stepCount, steps_of(clap));
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, (clap.default_value - clap.min) / (clap.max - clap.min));
        EXPECT_EQ(info.unitId, kRootUnitId);
        int32 flags = 0;
        if (clap.automatable) flags |= ParameterInfo::kCanAutomate;
        if (clap.bypass) flags |= ParameterInfo::kIsBypass;
        if (list_ids.count(info.id)) flags |= ParameterInfo::kIsList;
        if (clap.read_only) flags |= ParameterInfo::kIsReadOnly;
        if (clap.hidden) flags |= ParameterInfo::kIsHidden;
        EXPECT_EQ(info.flags, flags);
    }
}

TEST_F(Vst3Params, OnlyBypassIsTheBypass) {
    int bypasses = 0;
    for (int32 i = 0; i < controller().getParameterCount(); ++i) {
        ParameterInfo info{};
        ASSERT_EQ(controller().getParameterInfo(i, info), kResultOk);
        if (info.flags & ParameterInfo::kIsBypass) {
            ++bypasses;
            EXPECT_EQ(info.id, bypass_id);
            EXPECT_EQ(info.stepCount, 1);
        }
    }
    EXPECT_EQ(bypasses, 1);
}

TEST_F(Vst3Params, InfoPastTheTenIsRefused) {
    for (const int32 index : {-1, 10, 2105}) {
        ParameterInfo info{};
        EXPECT_EQ(controller().getParameterInfo(index, info), kInvalidArgument) << index;
    }
}

TEST_F(Vst3Params, TextsAreTheClapsBothWays) {
    for (const ClapParam& p : clap_params_) {
        SCOPED_TRACE(p.name);
        for (const double n : normalized_samples(p)) {
            SCOPED_TRACE(n);
            const std::optional<std::string> clap_text = clap_.value_text(p.id, clap_value_of(p, n));
            ASSERT_TRUE(clap_text);
            const std::string shown = text(p.id, n);
            EXPECT_EQ(shown, *clap_text);
            const std::optional<double> clap_value = clap_.text_value(p.id, shown);
            ASSERT_TRUE(clap_value);
            const std::optional<double> back = typed(p.id, shown);
            ASSERT_TRUE(back);
            EXPECT_DOUBLE_EQ(*back, normalized_of_clap_value(p, *clap_value));
            EXPECT_EQ(text(p.id, *back), shown) << "the text reads back as itself";
        }
        EXPECT_EQ(text(p.id, 1.5), text(p.id, 1.0)) << "clamped to 0..1";
        EXPECT_EQ(text(p.id, -0.5), text(p.id, 0.0)) << "clamped to 0..1";
    }
}

TEST_F(Vst3Params, TextsRefuseUnknownIdsNonNumbersAndBadText) {
    String128 text{};
    EXPECT_EQ(controller().getParamStringByValue(unknown_id, 0.5, text), kInvalidArgument);
    EXPECT_EQ(controller().getParamStringByValue(target_id, nan, text), kInvalidArgument);
    EXPECT_EQ(controller().getParamStringByValue(target_id, inf, text), kInvalidArgument);
    EXPECT_FALSE(typed(unknown_id, "0.5"));
    int refused = 0;
    for (const ClapParam& p : clap_params_) {
        if (clap_.text_value(p.id, "no such value")) continue;
        SCOPED_TRACE(p.name);
        ++refused;
        ParamValue value = 0.123;
        std::u16string bad = u"no such value";
        EXPECT_EQ(controller().getParamValueByString(p.id, bad.data(), value), kResultFalse);
    }
    EXPECT_GT(refused, 0) << "some parameter refuses text that is none of its values";
}

TEST_F(Vst3Params, PlainValuesAsHostsHaveStoredThem) {
    for (const ClapParam& p : clap_params_) {
        SCOPED_TRACE(p.name);
        std::vector<double> samples = normalized_samples(p);
        samples.insert(samples.end(), {0.49, 0.5, 0.51, -0.5, 1.5});
        for (const double n : samples) {
            SCOPED_TRACE(n);
            const double plain = controller().normalizedParamToPlain(p.id, n);
            EXPECT_EQ(plain, plain_of(p, n));
            EXPECT_EQ(controller().plainParamToNormalized(p.id, plain), normalized_of_plain(p, plain));
        }
        EXPECT_EQ(controller().plainParamToNormalized(p.id, p.max + 10.0), 1.0);
        EXPECT_EQ(controller().plainParamToNormalized(p.id, p.min - 10.0), 0.0);
        EXPECT_EQ(controller().plainParamToNormalized(p.id, nan), 0.0);
        EXPECT_EQ(controller().normalizedParamToPlain(p.id, nan), 0.0);
    }
    EXPECT_EQ(controller().normalizedParamToPlain(unknown_id, 0.5), 0.0);
    EXPECT_EQ(controller().plainParamToNormalized(unknown_id, 0.5), 0.0);
}

TEST_F(Vst3Params, ValuesSetAndReadBack) {
    for (const ClapParam& p : clap_params_) {
        SCOPED_TRACE(p.name);
        EXPECT_DOUBLE_EQ(controller().getParamNormalized(p.id), (p.default_value - p.min) / (p.max - p.min));
        // Values are kept in single precision, as the .clap keeps them.
        const double n = normalized_samples(p)[1];
        EXPECT_EQ(controller().setParamNormalized(p.id, n), kResultOk);
        EXPECT_FLOAT_EQ(float(controller().getParamNormalized(p.id)), float(n));
        EXPECT_EQ(controller().setParamNormalized(p.id, nan), kInvalidArgument);
        EXPECT_FLOAT_EQ(float(controller().getParamNormalized(p.id)), float(n)) << "unchanged";
        EXPECT_EQ(controller().setParamNormalized(p.id, 1.5), kResultOk);
        EXPECT_EQ(controller().getParamNormalized(p.id), 1.0);
        EXPECT_EQ(controller().setParamNormalized(p.id, -0.5), kResultOk);
        EXPECT_EQ(controller().getParamNormalized(p.id), 0.0);
    }
    EXPECT_EQ(controller().setParamNormalized(unknown_id, 0.5), kInvalidArgument);
    EXPECT_EQ(controller().getParamNormalized(unknown_id), 0.0);
}

// The controller's values are the plug-in's: a value set there is the one the plug-in saves.
TEST_F(Vst3Params, ValuesSetOnTheControllerAreSaved) {
    ASSERT_EQ(controller().setParamNormalized(target_id, 0.5), kResultOk);
    ASSERT_EQ(controller().setParamNormalized(grid_id, 0.75), kResultOk);
    ASSERT_EQ(controller().setParamNormalized(bypass_id, 1.0), kResultOk);
    ASSERT_TRUE(clap_.load(save()));
    const std::pair<ParamID, double> set[] = {{target_id, 0.5}, {grid_id, 0.75}, {bypass_id, 1.0}};
    for (const auto& [id, n] : set) {
        const auto p = std::find_if(clap_params_.begin(), clap_params_.end(),
                                    [id = id](const ClapParam& c) { return c.id == id; });
        ASSERT_NE(p, clap_params_.end());
        SCOPED_TRACE(p->name);
        EXPECT_FLOAT_EQ(float(clap_.value(id).value_or(-1.0)), float(clap_value_of(*p, n)));
    }
}

} // namespace
} // namespace stavel::test
