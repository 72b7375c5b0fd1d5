#include "codec_state.h"

namespace smpconv {
namespace {
// The exported calls outside a conversion share one state per thread, as a caller that drives
// them itself reads a header and then converts its blocks in that order.
thread_local CodecState tOwn;
thread_local CodecState *tCurrent = nullptr;
} // namespace

CodecState &currentCodecState() { return tCurrent ? *tCurrent : tOwn; }

CodecScope::CodecScope(CodecState &state) : previous_(tCurrent) { tCurrent = &state; }
CodecScope::~CodecScope() { tCurrent = previous_; }

} // namespace smpconv
