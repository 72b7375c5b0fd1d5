// The ALSA back end: devices from the name hints and the cards, streams over snd_pcm_t in
// non-blocking mode so that a reset or a vanished device never leaves the worker stuck.
#include "backend.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

namespace orvel::mm {

namespace {

// Lets each early return in open and formats close the PCM by itself; unique_ptr does not call
// this for a null handle.
struct PcmCloser {
    void operator()(snd_pcm_t *p) const { snd_pcm_close(p); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;
struct CtlCloser {
    void operator()(snd_ctl_t *c) const { snd_ctl_close(c); }
};
using CtlHandle = std::unique_ptr<snd_ctl_t, CtlCloser>;
struct MixerCloser {
    void operator()(snd_mixer_t *m) const { snd_mixer_close(m); }
};
using MixerHandle = std::unique_ptr<snd_mixer_t, MixerCloser>;
// Frees the hint list as a whole; the strings taken out of it are separate copies and go through
// StrFree.
struct HintsFree {
    void operator()(void **h) const { snd_device_name_free_hint(h); }
};
// ALSA hands out hint texts and card names in malloc memory that the caller must free.
struct StrFree {
    void operator()(char *s) const { std::free(s); }
};
using CStr = std::unique_ptr<char, StrFree>;

// Wave formats are 8-bit unsigned or 16-bit signed little-endian, as the system's files are.
snd_pcm_format_t alsaFormat(uint16_t bits) { return bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE; }

// Takes ALSA's negative error and switches on the positive errno, so -EBUSY becomes
// MMSYSERR_ALLOCATED. Values without a case end as the general error.
MMRESULT openResult(int err) {
    switch (-err) {
    case EBUSY:
    case EAGAIN:
        return MMSYSERR_ALLOCATED;
    case ENOMEM:
        return MMSYSERR_NOMEM;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return MMSYSERR_NODRIVER;
    case EINVAL:
        return WAVERR_BADFORMAT;
    default:
        return MMSYSERR_ERROR;
    }
}

// Errors after which recover gives up at once. An underrun or overrun (-EPIPE) and a suspend
// (-ESTRPIPE) are not among them, as the stream can go on after those.
bool deviceGone(int err) { return err == -ENODEV || err == -EBADFD || err == -EIO || err == -ENXIO || err == -ESHUTDOWN; }

// Owns one PCM, which AlsaBackend::open hands over configured and prepared. transfer moves the
// samples and goes through recover on errors; delayFrames, waitProgress and pause decide by the
// state the PCM is in at that moment.
class AlsaStream : public Stream {
public:
    AlsaStream(PcmHandle pcm, bool output, snd_pcm_uframes_t buffer, bool canPause)
        : pcm_(std::move(pcm)), output_(output), buffer_(buffer), canPause_(canPause) {}

    // Returns the frames moved, fewer than asked only when abort is set, or the negated
    // MMSYSERR_NODRIVER when recovery fails. Each wait for the device lasts at most 20 ms, after
    // which abort is looked at again.
    long transfer(uint8_t *data, size_t frames, const std::atomic<bool> &abort) override {
        size_t done = 0;
        // Capture is started before the first read, and again after drop, which leaves the PCM
        // prepared. Output starts by itself once the start threshold has been written.
        if (!output_ && snd_pcm_state(pcm_.get()) == SND_PCM_STATE_PREPARED)
            snd_pcm_start(pcm_.get());
        // 16-bit stereo has 4 bytes a frame, so after 100 frames the next ones are at data + 400.
        const ssize_t frameBytes = snd_pcm_frames_to_bytes(pcm_.get(), 1);
        while (done < frames) {
            if (abort)
                break;
            // A short count is normal in non-blocking mode; the next round goes on from done.
            snd_pcm_sframes_t n = output_ ? snd_pcm_writei(pcm_.get(), data + done * frameBytes, frames - done)
                                          : snd_pcm_readi(pcm_.get(), data + done * frameBytes, frames - done);
            if (n >= 0) {
                done += static_cast<size_t>(n);
                // Nothing moved and no error: wait for the device so that the loop does not spin.
                // A failing wait is handled, and counted, as an underrun.
                if (n == 0 && snd_pcm_wait(pcm_.get(), 20) < 0 && !recover(-EPIPE))
                    return -static_cast<long>(MMSYSERR_NODRIVER);
                continue;
            }
            // The ring is full on output or empty on capture. A wait that times out gives 0 and
            // simply leads to another try.
            if (n == -EAGAIN) {
                int w = snd_pcm_wait(pcm_.get(), 20);
                if (w < 0 && !recover(w))
                    return -static_cast<long>(MMSYSERR_NODRIVER);
                continue;
            }
            // done has not moved, so after a successful recovery the same frames are tried again.
            if (!recover(static_cast<int>(n)))
                return -static_cast<long>(MMSYSERR_NODRIVER);
        }
        return static_cast<long>(done);
    }

    // For output, the frames written but not yet heard; for capture, those recorded but not yet
    // read.
    long delayFrames() override {
        snd_pcm_sframes_t d = 0;
        snd_pcm_state_t st = snd_pcm_state(pcm_.get());
        if (st != SND_PCM_STATE_RUNNING && st != SND_PCM_STATE_PAUSED && st != SND_PCM_STATE_PREPARED &&
            st != SND_PCM_STATE_DRAINING)
            return 0; // stopped by running dry: everything was heard
        if (snd_pcm_delay(pcm_.get(), &d) < 0)
            return 0;
        return static_cast<long>(d);
    }

    // Meant for the time when the caller has nothing more to move: it starts or resets the PCM
    // where its state asks for it and otherwise just lets time pass.
    void waitProgress(int ms) override {
        snd_pcm_t *p = pcm_.get();
        snd_pcm_state_t st = snd_pcm_state(p);
        if (st == SND_PCM_STATE_PREPARED) {
            // Less than the start threshold was written and nothing more is queued: play it.
            snd_pcm_start(p);
        } else if (st == SND_PCM_STATE_XRUN) {
            // Ran dry after the last buffer: not an underrun, the stream simply ended.
            snd_pcm_prepare(p);
            // Returns without sleeping, since nothing is left to play, and leaves xruns_ alone,
            // which only recover raises.
            return;
        } else if (st == SND_PCM_STATE_DISCONNECTED) {
            // A lost device makes no progress that could be waited for.
            return;
        }
        // Sleep about until the device has played some more; the poll wakes at each period.
        struct timespec ts {0, ms * 1000000L};
        // The whole time goes into the nanosecond field, which must stay below 1,000,000,000, so
        // ms has to be under 1000; 20 ms gives 20,000,000.
        nanosleep(&ts, nullptr);
    }

    // Pauses only a running PCM and resumes only a paused one, so repeated calls do nothing. On a
    // device that cannot pause, the call has no effect.
    void pause(bool on) override {
        snd_pcm_state_t st = snd_pcm_state(pcm_.get());
        if (canPause_ && ((on && st == SND_PCM_STATE_RUNNING) || (!on && st == SND_PCM_STATE_PAUSED)))
            snd_pcm_pause(pcm_.get(), on ? 1 : 0);
    }

    // Discards what is still in the ring. The prepare is needed because a stopped PCM answers a
    // write or read with -EBADFD, which deviceGone would take for a lost device.
    void drop() override {
        snd_pcm_drop(pcm_.get());
        snd_pcm_prepare(pcm_.get());
    }

    uint32_t xruns() const override { return xruns_; }

private:
    // Underrun, overrun or suspend: count it and carry on; false when the device is gone.
    bool recover(int err) {
        // Checked before the count, so a device that has gone does not add to xruns_.
        if (deviceGone(err))
            return false;
        if (err == -EPIPE || err == -ESTRPIPE)
            ++xruns_;
        // snd_pcm_recover handles interruption, underrun, overrun and suspend and hands other
        // errors back, so those end in false too. The last argument keeps it from printing
        // messages.
        if (snd_pcm_recover(pcm_.get(), err, 1) < 0)
            return false;
        // Recovery can leave the PCM merely prepared. Output starts again when enough is written,
        // but capture has to be started.
        if (!output_)
            snd_pcm_start(pcm_.get());
        return true;
    }

    PcmHandle pcm_;
    bool output_;
    snd_pcm_uframes_t buffer_;
    bool canPause_;
    uint32_t xruns_ = 0;
};

// The table of formats the capability record asks about.
struct FormatProbe {
    uint32_t rate;
    uint16_t channels;
    uint16_t bits;
    uint32_t flag;
};
// Each row ties a rate, channel count and sample size to its capability bit: 22050 Hz, stereo, 16
// bits sets WAVE_FORMAT_2S16. Three rates, two channel counts and two sizes make the twelve rows.
constexpr FormatProbe kProbes[] = {
    {11025, 1, 8, WAVE_FORMAT_1M08}, {11025, 2, 8, WAVE_FORMAT_1S08}, {11025, 1, 16, WAVE_FORMAT_1M16},
    {11025, 2, 16, WAVE_FORMAT_1S16}, {22050, 1, 8, WAVE_FORMAT_2M08}, {22050, 2, 8, WAVE_FORMAT_2S08},
    {22050, 1, 16, WAVE_FORMAT_2M16}, {22050, 2, 16, WAVE_FORMAT_2S16}, {44100, 1, 8, WAVE_FORMAT_4M08},
    {44100, 2, 8, WAVE_FORMAT_4S08}, {44100, 1, 16, WAVE_FORMAT_4M16}, {44100, 2, 16, WAVE_FORMAT_4S16},
};

// An ALSA description may run over several lines, and only the first suits a device name. Null
// gives an empty string, upon which waveDevices uses the PCM's own name.
std::string firstLine(const char *s) {
    std::string t = s ? s : "";
    if (auto nl = t.find('\n'); nl != std::string::npos)
        t.resize(nl);
    return t;
}

// MAXPNAMELEN counts the closing null byte, so the text may have one character less.
std::string cut(std::string s) {
    if (s.size() > MAXPNAMELEN - 1)
        s.resize(MAXPNAMELEN - 1);
    return s;
}

// Holds no state between calls: each listing walks the cards afresh, and open and formats each
// open their own PCM handle.
class AlsaBackend : public Backend {
public:
    const char *name() const override { return "alsa"; }

    // Collects the hinted PCMs first, then the devices of the cards, and makes equal names
    // distinct at the end. Each entry pairs the name to show with the PCM name that open and
    // formats take.
    std::vector<WaveDeviceInfo> waveDevices(bool output) override {
        std::vector<WaveDeviceInfo> list;
        // Software PCMs with a hint: the sound servers and the user's own definitions. Card
        // variants (front:, surround51:, hw: ...) are left to the card walk below.
        void **hints = nullptr;
        if (snd_device_name_hint(-1, "pcm", &hints) == 0) {
            std::unique_ptr<void *, HintsFree> guard(hints);
            for (void **h = hints; *h; ++h) {
                CStr name(snd_device_name_get_hint(*h, "NAME"));
                CStr desc(snd_device_name_get_hint(*h, "DESC"));
                CStr ioid(snd_device_name_get_hint(*h, "IOID"));
                if (!name)
                    continue;
                std::string n = name.get();
                // default is left out here because mapperPcm already stands for it. A colon marks
                // a name with arguments, such as hw:0,0.
                if (n == "null" || n == "default" || n.find(':') != std::string::npos)
                    continue;
                // A PCM without an IOID hint works in both directions, so it is listed for either
                // one.
                if (ioid && std::strcmp(ioid.get(), output ? "Output" : "Input") != 0)
                    continue;
                std::string readable = firstLine(desc.get());
                list.push_back({cut(readable.empty() ? n : readable), n});
            }
        }
        // Every PCM device of every card, through plughw so that any format is converted.
        int card = -1;
        // snd_card_next moves from -1 to the first card and sets card back to -1 after the last,
        // which ends the loop. A card that cannot be opened is skipped, and the walk goes on.
        while (snd_card_next(&card) == 0 && card >= 0) {
            snd_ctl_t *raw = nullptr;
            if (snd_ctl_open(&raw, ("hw:" + std::to_string(card)).c_str(), 0) < 0)
                continue;
            CtlHandle ctl(raw);
            snd_ctl_card_info_t *cardInfo;
            snd_ctl_card_info_alloca(&cardInfo);
            if (snd_ctl_card_info(ctl.get(), cardInfo) < 0)
                continue;
            std::string cardName = snd_ctl_card_info_get_name(cardInfo);
            std::string cardId = snd_ctl_card_info_get_id(cardInfo);
            int dev = -1;
            while (snd_ctl_pcm_next_device(ctl.get(), &dev) == 0 && dev >= 0) {
                snd_pcm_info_t *info;
                snd_pcm_info_alloca(&info);
                snd_pcm_info_set_device(info, static_cast<unsigned>(dev));
                snd_pcm_info_set_subdevice(info, 0);
                // Device, subdevice and direction must be set before the query, which fails when
                // the device has no stream in that direction; a device that only plays is thus
                // left out of the inputs.
                snd_pcm_info_set_stream(info, output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE);
                if (snd_ctl_pcm_info(ctl.get(), info) < 0)
                    continue;
                std::string pcmName = snd_pcm_info_get_name(info);
                // A PCM name that begins with the card's name is not added to it: card "Foo" with
                // PCM "Foo Analog" shows as "Foo", with PCM "Digital" as "Foo: Digital".
                std::string readable = pcmName.empty() || pcmName.rfind(cardName, 0) == 0 ? cardName : cardName + ": " + pcmName;
                // The card's id is used rather than its number, because numbers can change when
                // cards are added or found in another order.
                list.push_back({cut(readable),
                                "plughw:CARD=" + cardId + ",DEV=" + std::to_string(dev)});
            }
        }
        // Names are how the settings remember a device: make equal ones distinct.
        std::map<std::string, int> seen;
        // Works on names that are already cut, so two long ones that became equal are told apart
        // too. The second "USB Audio" turns into "USB Audio #2", and a long name is shortened
        // first to leave room for the suffix.
        for (auto &d : list) {
            int n = ++seen[d.name];
            if (n > 1) {
                std::string suffix = " #" + std::to_string(n);
                d.name = d.name.substr(0, MAXPNAMELEN - 1 - suffix.size()) + suffix;
            }
        }
        return list;
    }

    std::string mapperPcm(bool) override { return "default"; }

    // Sets the hardware parameters, then the software ones, then prepares the PCM. stream is
    // filled only on success; on an earlier return it stays as it was, and the PCM, once opened,
    // is closed by its handle.
    MMRESULT open(bool output, const std::string &pcmName, const PCMWAVEFORMAT &format,
                  std::unique_ptr<Stream> &stream) override {
        snd_pcm_t *raw = nullptr;
        // Non-blocking mode also makes the open of a busy device fail at once instead of waiting
        // for it to become free.
        int err = snd_pcm_open(&raw, pcmName.c_str(), output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE,
                               SND_PCM_NONBLOCK);
        if (err < 0)
            return openResult(err);
        PcmHandle pcm(raw);
        snd_pcm_hw_params_t *hw;
        snd_pcm_hw_params_alloca(&hw);
        if (snd_pcm_hw_params_any(pcm.get(), hw) < 0)
            return MMSYSERR_ERROR;
        // Each call narrows the configurations left in hw, so the exact demands come before the
        // approximate times below. The 0 after the rate asks for exactly that rate, so a near one
        // is refused and not quietly used.
        if (snd_pcm_hw_params_set_access(pcm.get(), hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
            snd_pcm_hw_params_set_format(pcm.get(), hw, alsaFormat(format.wBitsPerSample)) < 0 ||
            snd_pcm_hw_params_set_channels(pcm.get(), hw, format.nChannels) < 0 ||
            snd_pcm_hw_params_set_rate(pcm.get(), hw, format.nSamplesPerSec, 0) < 0)
            return WAVERR_BADFORMAT;
        // A short device ring keeps the start and the position close to what is heard; the
        // caller's own buffers carry the rest.
        unsigned bufferUs = 100000, periodUs = 20000;
        // The times are in microseconds: a ring of 100 ms in periods of 20 ms, or 882 frames a
        // period at 44100 Hz. The device may settle on other values, so the real sizes are read
        // back below.
        snd_pcm_hw_params_set_buffer_time_near(pcm.get(), hw, &bufferUs, nullptr);
        snd_pcm_hw_params_set_period_time_near(pcm.get(), hw, &periodUs, nullptr);
        // Only this call puts the chosen configuration to the device, so a busy device can still
        // show up here.
        if ((err = snd_pcm_hw_params(pcm.get(), hw)) < 0)
            return err == -EBUSY ? MMSYSERR_ALLOCATED : WAVERR_BADFORMAT;
        snd_pcm_uframes_t buffer = 0, period = 0;
        snd_pcm_hw_params_get_buffer_size(hw, &buffer);
        snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
        const bool canPause = snd_pcm_hw_params_can_pause(hw);

        snd_pcm_sw_params_t *sw;
        snd_pcm_sw_params_alloca(&sw);
        snd_pcm_sw_params_current(pcm.get(), sw);
        // Start as soon as one period is in, not when the ring is full: that is the start latency.
        snd_pcm_sw_params_set_start_threshold(pcm.get(), sw, output ? std::max<snd_pcm_uframes_t>(period, 1) : 1);
        // Lets the waits in transfer wake once a whole period can be moved; the max keeps the
        // value at 1 or more even if the period reads as 0.
        snd_pcm_sw_params_set_avail_min(pcm.get(), sw, std::max<snd_pcm_uframes_t>(period, 1));
        snd_pcm_sw_params(pcm.get(), sw);
        if ((err = snd_pcm_prepare(pcm.get())) < 0)
            return openResult(err);
        // The handle moves into the stream, which closes the PCM from now on.
        stream = std::make_unique<AlsaStream>(std::move(pcm), output, buffer, canPause);
        return MMSYSERR_NOERROR;
    }

    // Gives the mask of formats from kProbes that the PCM accepts. When it cannot be opened, for
    // example because it is in use, both the mask and channels are 0.
    uint32_t formats(bool output, const std::string &pcmName, uint16_t &channels) override {
        channels = 0;
        snd_pcm_t *raw = nullptr;
        if (snd_pcm_open(&raw, pcmName.c_str(), output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE,
                         SND_PCM_NONBLOCK) < 0)
            return 0;
        PcmHandle pcm(raw);
        snd_pcm_hw_params_t *hw;
        snd_pcm_hw_params_alloca(&hw);
        if (snd_pcm_hw_params_any(pcm.get(), hw) < 0)
            return 0;
        unsigned maxChannels = 0;
        snd_pcm_hw_params_get_channels_max(hw, &maxChannels);
        // The capability record deals with mono and stereo only, so a device with 8 channels
        // reports 2.
        channels = static_cast<uint16_t>(std::min(maxChannels, 2u));
        uint32_t mask = 0;
        snd_pcm_hw_params_t *probe;
        snd_pcm_hw_params_alloca(&probe);
        for (const auto &p : kProbes) {
            // Setting a format and a channel count narrows the set, so each probe starts from a
            // fresh copy; otherwise the first 8-bit mono row would rule out the 16-bit and stereo
            // ones after it.
            snd_pcm_hw_params_copy(probe, hw);
            if (snd_pcm_hw_params_set_format(pcm.get(), probe, alsaFormat(p.bits)) == 0 &&
                snd_pcm_hw_params_set_channels(pcm.get(), probe, p.channels) == 0 &&
                snd_pcm_hw_params_test_rate(pcm.get(), probe, p.rate, 0) == 0)
                mask |= p.flag;
        }
        return mask;
    }

    std::vector<MIDIOUTCAPS> midiOut() override {
        std::vector<MIDIOUTCAPS> list;
        forEachRawMidi(SND_RAWMIDI_STREAM_OUTPUT, [&](const std::string &name, int card) {
            MIDIOUTCAPS c{};
            c.wMid = 0xFFFF;
            // The card number serves as product id, so the ports of one card share it and differ
            // by name.
            c.wPid = static_cast<uint16_t>(card);
            c.vDriverVersion = 0x0100;
            copyName(c.szPname, name);
            c.wTechnology = MOD_MIDIPORT;
            // One bit for each of the sixteen MIDI channels, all set.
            c.wChannelMask = 0xFFFF;
            list.push_back(c);
        });
        return list;
    }

    std::vector<MIDIINCAPS> midiIn() override {
        std::vector<MIDIINCAPS> list;
        // The same walk as for the outputs; technology and channel mask are filled in only there.
        forEachRawMidi(SND_RAWMIDI_STREAM_INPUT, [&](const std::string &name, int card) {
            MIDIINCAPS c{};
            c.wMid = 0xFFFF;
            c.wPid = static_cast<uint16_t>(card);
            c.vDriverVersion = 0x0100;
            copyName(c.szPname, name);
            list.push_back(c);
        });
        return list;
    }

    // Turns each active mixer element with a playback volume into one aux device, so a single card
    // can give several.
    std::vector<AUXCAPS> aux() override {
        std::vector<AUXCAPS> list;
        int card = -1;
        while (snd_card_next(&card) == 0 && card >= 0) {
            snd_mixer_t *raw = nullptr;
            if (snd_mixer_open(&raw, 0) < 0)
                continue;
            MixerHandle mixer(raw);
            const std::string hw = "hw:" + std::to_string(card);
            // The order is fixed by the mixer interface: attach the card, register the simple
            // elements, then load. Before the load there are no elements to walk.
            if (snd_mixer_attach(mixer.get(), hw.c_str()) < 0 || snd_mixer_selem_register(mixer.get(), nullptr, nullptr) < 0 ||
                snd_mixer_load(mixer.get()) < 0)
                continue;
            char *cardName = nullptr;
            snd_card_get_name(card, &cardName);
            // Takes over the string only after the call above has written the pointer. If the name
            // could not be read it is still null, and the hw: name is shown in its place.
            CStr cardNameGuard(cardName);
            for (snd_mixer_elem_t *e = snd_mixer_first_elem(mixer.get()); e; e = snd_mixer_elem_next(e)) {
                if (!snd_mixer_selem_is_active(e) || !snd_mixer_selem_has_playback_volume(e))
                    continue;
                std::string elem = snd_mixer_selem_get_name(e);
                AUXCAPS c{};
                c.wMid = 0xFFFF;
                c.wPid = static_cast<uint16_t>(card);
                c.vDriverVersion = 0x0100;
                copyName(c.szPname, std::string(cardName ? cardName : hw) + ": " + elem);
                // Decided by the element's name alone, and with regard to case: "CD" anywhere in
                // it means CD audio, anything else an auxiliary input.
                c.wTechnology = elem.find("CD") != std::string::npos ? AUXCAPS_CDAUDIO : AUXCAPS_AUXIN;
                // Separate left and right volumes are claimed only for elements that are not mono.
                c.dwSupport = AUXCAPS_VOLUME | (snd_mixer_selem_is_playback_mono(e) ? 0 : AUXCAPS_LRVOLUME);
                list.push_back(c);
            }
        }
        return list;
    }

private:
    // Calls fn with the name and card number of each raw MIDI device that has a stream in the
    // given direction. Cards that do not open and devices without such a stream are passed over.
    template <typename Fn>
    void forEachRawMidi(snd_rawmidi_stream_t direction, Fn fn) {
        int card = -1;
        while (snd_card_next(&card) == 0 && card >= 0) {
            snd_ctl_t *raw = nullptr;
            if (snd_ctl_open(&raw, ("hw:" + std::to_string(card)).c_str(), 0) < 0)
                continue;
            CtlHandle ctl(raw);
            int dev = -1;
            while (snd_ctl_rawmidi_next_device(ctl.get(), &dev) == 0 && dev >= 0) {
                snd_rawmidi_info_t *info;
                snd_rawmidi_info_alloca(&info);
                snd_rawmidi_info_set_device(info, static_cast<unsigned>(dev));
                snd_rawmidi_info_set_subdevice(info, 0);
                snd_rawmidi_info_set_stream(info, direction);
                if (snd_ctl_rawmidi_info(ctl.get(), info) < 0)
                    continue;
                fn(snd_rawmidi_info_get_name(info), card);
            }
        }
    }
};

} // namespace

// The class itself is local to these lines, so callers get it through this call and know it only
// as a Backend.
std::unique_ptr<Backend> makeAlsaBackend() { return std::make_unique<AlsaBackend>(); }

} // namespace orvel::mm
