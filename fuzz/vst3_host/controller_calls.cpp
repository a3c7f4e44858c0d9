// The controller's calls: parameter infos, values in both directions, value texts both ways, the
// component handler and the controller's states.

#include <cmath>
#include <cstring>
#include <string_view>

#include "fuzz_check.h"
#include "param_ids.h"
#include "result_codes.h"
#include "session.h"

namespace stavel::fuzz {
namespace {

using vst3::char16;
using vst3::int32;

// Looks at no more than capacity units, so a text without a terminator is reported as false
// instead of being read past its buffer.
bool terminated_within(const char16* text, std::size_t capacity) {
    for (std::size_t i = 0; i < capacity; ++i) {
        if (text[i] == 0) return true;
    }
    return false;
}

// NaN fails both comparisons and so counts as not normalized, like the infinities; -0.0 passes,
// because it compares equal to 0.0.
bool normalized(double n) { return n >= 0.0 && n <= 1.0; }

// Pieces of number and unit texts, joined into what a user might type.
void append_fragment(ByteProgram& in, std::vector<char16>& text) {
    // Joining pieces reaches the edges of number parsing: "9", "e" and "308" give 9e308, beyond
    // the largest double, and "1e302" followed by "99" gives 1e30299. Each call picks one piece,
    // so longer texts take several calls.
    static const std::string_view fragments[] = {"0",
                                                 "1",
                                                 "5",
                                                 "-",
                                                 "+",
                                                 ".",
                                                 ",",
                                                 "e",
                                                 "9",
                                                 "99",
                                                 "308",
                                                 "-1e302",
                                                 "1e302",
                                                 "inf",
                                                 "-inf",
                                                 "nan",
                                                 " ",
                                                 "\t",
                                                 "dB",
                                                 " dB",
                                                 "LUFS",
                                                 "%",
                                                 "ms",
                                                 "s",
                                                 "Hz",
                                                 "On",
                                                 "Off",
                                                 "0x1p99",
                                                 "1e-310",
                                                 "2147483648",
                                                 "9223372036854775808",
                                                 "-0",
                                                 "12.5",
                                                 "-24",
                                                 "oo"};
    // Appends one unit per character and no terminator, so that further pieces can follow; the
    // caller ends the text.
    for (char c : in.pick(fragments)) text.push_back(char16(static_cast<unsigned char>(c)));
}

} // namespace

void Session::parameter_info() {
    const int32 index = in_.index();
    const int32 count = controller_->getParameterCount();
    auto info = std::make_unique<vst3::ParameterInfo>();
    // Makes fields the plug-in leaves unwritten fail the checks below: a title of 0xFFFF units has
    // no terminator, stepCount reads as -1 and the default value as NaN.
    std::memset(info.get(), 0xFF, sizeof(vst3::ParameterInfo));
    const vst3::tresult r = controller_->getParameterInfo(index, *info);
    expect_code(r);
    if (r != vst3::kResultOk) return;
    // With a count of 3, success for index -1 or 3 breaks this check; a refusal has already
    // returned above.
    FUZZ_CHECK(index >= 0 && index < count);
    FUZZ_CHECK(terminated_within(info->title, 128) && terminated_within(info->shortTitle, 128) &&
               terminated_within(info->units, 128));
    FUZZ_CHECK(info->stepCount >= 0 && normalized(info->defaultNormalizedValue));
    // The id just reported must also work as a key: reading its current value has to give a
    // normalized number.
    FUZZ_CHECK(normalized(controller_->getParamNormalized(info->id)));
}

// The calls are made before initialization too, but apart from the result code their answers are
// judged only once initialized_ is set.
void Session::parameter_values() {
    const vst3::ParamID id = any_param_id(in_);
    const double v = in_.real();
    switch (in_.byte() % 4) {
    case 0: {
        const double plain = controller_->normalizedParamToPlain(id, v);
        // There is no condition on v, so even an infinite or NaN input has to give a finite plain
        // value.
        if (initialized_) FUZZ_CHECK(std::isfinite(plain));
        const double back = controller_->plainParamToNormalized(id, plain);
        // Only the range of the round trip is checked, not equality with v, since a parameter may
        // clamp or round to steps on the way.
        if (initialized_) FUZZ_CHECK(normalized(back));
        break;
    }
    case 1: {
        // Here v stands for a plain value straight from the input, not one the controller produced
        // itself as in the case above.
        const double n = controller_->plainParamToNormalized(id, v);
        if (initialized_) FUZZ_CHECK(normalized(n));
        break;
    }
    case 2: {
        const double n = controller_->getParamNormalized(id);
        if (initialized_) FUZZ_CHECK(normalized(n));
        break;
    }
    default: {
        // Must be read before the set, as it is the reference for the comparison after a refusal.
        const double before = controller_->getParamNormalized(id);
        const vst3::tresult r = controller_->setParamNormalized(id, v);
        expect_code(r);
        // A value that is no number is refused and leaves the parameter as it was.
        if (!std::isfinite(v) && initialized_) {
            FUZZ_CHECK(r != vst3::kResultOk);
            const double after = controller_->getParamNormalized(id);
            // Compares bits, because == would take -0.0 for 0.0 and would call an unchanged NaN
            // different.
            FUZZ_CHECK(std::memcmp(&after, &before, sizeof(double)) == 0);
        }
        break;
    }
    }
}

// Goes from value to text and then from text to value; the text shown in the first half can become
// the typed text of the second.
void Session::parameter_texts() {
    const vst3::ParamID id = any_param_id(in_);
    const double v = in_.real();
    // The plug-in's own text of a value, in a buffer of exactly 128 units so that a write past
    // its end is caught.
    std::vector<char16> shown(128, char16(0xFFFF));
    const vst3::tresult shown_result = controller_->getParamStringByValue(id, v, shown.data());
    expect_code(shown_result);
    if (shown_result == vst3::kResultOk) FUZZ_CHECK(terminated_within(shown.data(), shown.size()));
    if (!std::isfinite(v) && initialized_) FUZZ_CHECK(shown_result != vst3::kResultOk);

    std::vector<char16> typed;
    bool terminate = true;
    switch (in_.byte() % 5) {
    case 0: // the text just shown, perhaps with more after it
        if (shown_result == vst3::kResultOk) {
            // The loop needs no bound of its own: on success the check above has found a
            // terminator within the 128 units.
            for (std::size_t i = 0; shown[i] != 0; ++i) typed.push_back(shown[i]);
        }
        if (in_.flag()) append_fragment(in_, typed);
        break;
    case 1:
    case 2:
        // Joins one to six pieces: a byte of 17 gives 1 + 17 % 6 = 6.
        for (int n = 1 + in_.byte() % 6; n > 0; --n) append_fragment(in_, typed);
        break;
    case 3: // any UTF-16 units, unpaired surrogates included
        // A unit may be 0, which ends the text early for the reader. At most 127 units are drawn,
        // so the terminator still fits in 128.
        for (int n = in_.byte() % 128; n > 0; --n) typed.push_back(char16(in_.u16()));
        break;
    default: // a full String128 with no terminator
        typed.assign(128, char16('7'));
        // Setting the lowest bit keeps the unit from being 0, so 0x0000 becomes 0x0001 and the
        // text stays unterminated.
        for (int n = in_.byte() % 8; n > 0; --n) typed[in_.below(128)] = char16(in_.u16() | 1u);
        terminate = false;
        break;
    }
    // The vector holds just the text and its terminator, often far fewer than 128 units, so
    // reading on past the terminator leaves its contents.
    if (terminate) typed.push_back(0);
    // Starts outside the valid range, so a success that never writes the value fails the last
    // check.
    vst3::ParamValue n = -1.0;
    const vst3::tresult r = controller_->getParamValueByString(id, in_.one_in(32) ? nullptr : typed.data(), n);
    expect_code(r);
    if (r == vst3::kResultOk) FUZZ_CHECK(normalized(n));
}

void Session::controller_calls() {
    switch (in_.byte() % 5) {
    case 0: expect_code(controller_->setComponentHandler(in_.one_in(4) ? nullptr : &handler_)); break;
    case 1: {
        std::unique_ptr<HostStream> stream = stream_to_load();
        expect_code(controller_->setComponentState(in_.one_in(16) ? nullptr : stream.get()));
        // Checked right after the call, so the controller has to give back its references to the
        // stream before it returns. The unique_ptr keeps the stream alive until then, also when
        // null was passed instead.
        FUZZ_CHECK(stream->balanced());
        break;
    }
    case 2: {
        std::unique_ptr<HostStream> stream = stream_to_load();
        expect_code(controller_->setState(in_.one_in(16) ? nullptr : stream.get()));
        FUZZ_CHECK(stream->balanced());
        break;
    }
    case 3: {
        // Default arguments make this an empty stream without faults, unlike the loaded ones
        // above.
        HostStream stream;
        expect_code(controller_->getState(in_.one_in(16) ? nullptr : &stream));
        FUZZ_CHECK(stream.balanced());
        break;
    }
    default: FUZZ_CHECK(controller_->getParameterCount() >= 0); break;
    }
}

} // namespace stavel::fuzz

namespace stavel::fuzz {

// What a host may do at once when the plug-in calls its handler: read the values again, save,
// restart the processing, or let go of the handler.
void Session::react_to_callback() {
    // The calls below can make the plug-in call its handler again. The flag stops that at one
    // level; without it the reactions could nest without end.
    if (reacting_) return;
    reacting_ = true;
    switch (in_.byte() % 6) {
    case 0: break;
    case 1: check_parameters(); break;
    case 2:
        processor_->getLatencySamples();
        processor_->getTailSamples();
        break;
    case 3: {
        HostStream stream;
        expect_code(component_->getState(&stream));
        break;
    }
    case 4:
        if (active_) {
            expect_code(component_->setActive(0));
            // Follows the plug-in's answer: if it refuses to start again, the session goes on as
            // inactive.
            active_ = component_->setActive(1) == vst3::kResultOk;
        }
        break;
    // Takes the handler away while the plug-in may still be inside its own call to it.
    default: expect_code(controller_->setComponentHandler(nullptr)); break;
    }
    reacting_ = false;
}

} // namespace stavel::fuzz
