// The extended effects: Graphic Fade and Graphic Pan, whose course the user draws as an envelope,
// and the Noise Gate. Each follows the common course of the effect modules (effect_services.h).
#include "effects/common/amplitude_math.h"
#include "extended_math.h"
#include "effects/common/effect_services.h"
#include "fxx_module.h"
#include "orvel_export.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <memory>

namespace orvel::fxx {
namespace {

using fx::GainRamp;

int32_t selectionFrames(const SampleDocument *doc) { return doc->selEnd - doc->selStart + 1; }
// A stereo selection of more than 2^30 frames (some hours) has more words than 32 bits count; no
// undo buffer holds them, and the largest count says so just as well.
int32_t selectionWords(const SampleDocument *doc) {
    return static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(doc->channels) * selectionFrames(doc), INT32_MAX));
}

// What one section does to its frames, given the section and its frame count for the ramp.
using SectionWork = std::function<fx::BlockFn(const FadeSection &)>;

// FADEPROC and PANPROC: the sections one after the other, each named on the second status line,
// with its own gauge served every few hundred or thousand frames. A cancel ends at once.
int16_t runSections(SampleDocument *doc, const std::vector<FadeSection> &sections, const SectionWork &work,
                    ProgressCallback cb) {
    // The dialog may draw the line after this returns: it must outlive the call.
    static char line[32];
    for (size_t k = 0; k < sections.size(); ++k) {
        const FadeSection &s = sections[k];
        std::snprintf(line, sizeof line, "Section %d", static_cast<int>(k + 1));
        fx::setProgressLine2(line);
        const int32_t m = s.rampFrames(), unit = progressUnit(m);
        if (!cb(ORVEL_PROGRESS_START, m / unit))
            return ORVEL_CANCELLED;
        const fx::BlockFn fn = work(s);
        // 64 bits: the step past a section ending near the largest frame must not wrap.
        for (int64_t at = s.first; at < s.end; at += unit) {
            const auto frames = static_cast<int32_t>(std::min<int64_t>(unit, s.end - at));
            const int16_t r = fx::forEachBlock(doc, static_cast<int32_t>(at), frames, true, fn, nullptr);
            if (r < 0)
                return r;
            if (!cb(ORVEL_PROGRESS_BLOCK, static_cast<int32_t>(s.end - at)))
                return ORVEL_CANCELLED;
        }
        doc->needsRepaint = 1;
        doc->modified = 1;
    }
    return ORVEL_OK;
}

// Graphic Fade and Graphic Pan after their dialog: the sections of the envelope just read, the
// undo data, the work in the progress dialog.
int16_t runEnvelopeEffect(SampleDocument *doc, const char *undoText, const char *caption, const char *text,
                          const SectionWork &work) {
    const std::vector<FadeSection> sections =
        fadeSections(EnvelopeShape::fromRecord(extended().envelope), doc->selStart, selectionFrames(doc));
    if (sections.empty())
        return -1;
    orvel::UndoGuard undo = fx::saveUndoRange(doc, undoText, selectionWords(doc));
    if (!undo)
        return -1;
    fx::Busy busy(doc);
    if (fx::runInProgress(doc, caption, text, [&](ProgressCallback cb) { return runSections(doc, sections, work, cb); }) < 0)
        return fx::abandonEffect(undo);
    fx::finishEffect(doc, undo);
    return 0;
}

} // namespace
} // namespace orvel::fxx

using namespace orvel::fxx;
namespace fx = orvel::fx;

extern "C" {

ORVEL_EXPORT int16_t CustomFade(SampleDocument *doc) {
    if (!fx::beginEntry(doc) || !fx::needSelection(doc))
        return -1;
    if (customFadeDialog(doc) < 0)
        return -1;
    const fx::ChannelMask mask = fx::ChannelMask::of(doc->channels, doc->selChannel);
    return runEnvelopeEffect(doc, "&Undo Fade\tCtrl+Z", "Graphic Fade", "Fading Data", [mask](const FadeSection &s) {
        auto ramp = std::make_shared<GainRamp>(s.rampFrames(), s.from, s.to);
        return [mask, ramp](int16_t *w, long n) { fx::fadeFrames(w, n, mask, *ramp); };
    });
}

ORVEL_EXPORT int16_t CustomPan(SampleDocument *doc) {
    if (!fx::beginEntry(doc))
        return -1;
    // Before anything else: a pan needs two sides.
    if (doc->channels != 2) {
        fx::fxMessage("Only Stereo files can be panned.", fx::kInfo);
        return -1;
    }
    if (!fx::needSelection(doc) || customPanDialog(doc) < 0)
        return -1;
    const int32_t divisor = extended().halfVolume ? 2 : 1;
    return runEnvelopeEffect(doc, "&Undo Pan\tCtrl+Z", "Graphic Pan", "Panning Data", [divisor](const FadeSection &s) {
        // The left runs from a to b, the right the other way, from 100 - a to 100 - b.
        auto left = std::make_shared<GainRamp>(s.rampFrames(), s.from, s.to);
        auto right = std::make_shared<GainRamp>(s.rampFrames(), 100 - s.from, 100 - s.to);
        return [left, right, divisor](int16_t *w, long n) { fx::panFrames(w, n, *left, *right, divisor); };
    });
}

ORVEL_EXPORT int16_t NoiseGate(SampleDocument *doc) {
    if (!fx::beginEntry(doc) || doc->contentState == ORVEL_CONTENT_EMPTY || !fx::needSelection(doc))
        return -1;
    if (noiseGateDialog(doc) < 0)
        return -1;
    const ExtendedState &s = extended();
    orvel::UndoGuard undo = fx::saveUndoRange(doc, "&Undo Noise Gate\tCtrl+Z", selectionWords(doc));
    if (!undo)
        return -1;
    fx::Busy busy(doc);
    const auto attack = static_cast<int64_t>(doc->rate * s.attack * 0.001);
    const auto release = static_cast<int64_t>(0.001 * (doc->rate * s.release));
    Gate gates[2] = {Gate(s.threshold, attack, release), Gate(s.threshold, attack, release)};
    const int channels = doc->channels, selChannel = doc->selChannel;
    // NOISEGATEPROC: the selection block by block through the gates.
    const int16_t r = fx::runInProgress(doc, "Noise Gate", "Gating Data", [&](ProgressCallback cb) {
        return fx::forEachBlock(
            doc, doc->selStart, selectionFrames(doc), true,
            [&](int16_t *w, long n) { gateFrames(w, n, channels, selChannel, gates); }, cb);
    });
    if (r < 0)
        return fx::abandonEffect(undo);
    ReadSampleWord(doc, 0, 0, 1);
    doc->positionsChanged = 1;
    fx::finishEffect(doc, undo);
    return 0;
}

} // extern "C"
