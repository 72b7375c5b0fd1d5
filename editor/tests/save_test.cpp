// Saving documents: round trips through the editor's own commands for every type and conversion
// of the Save As list, the file replaced only when complete (full disk, cancel, read-only), the
// extra chunks and text details of WAVE files, the close prompt and Delete File.
#include "edit_test_support.h"
#include "editor/files/extra_chunks.h"
#include "platform/file_io.h"
#include "editor/files/loader.h"
#include "orvellib.h"
#include "editor/files/save_dialog.h"
#include "editor/files/save_file.h"
#include "sound_files.h"
#include "platform/profile.h"
#include "editor/settings/settings.h"
#include "editor/core/text_details.h"

#include "editor/core/commands.h"
#include "platform/gui/dialog_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <fstream>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

// googletest finds PrintTo by argument-dependent lookup, so both overloads have to stand in the
// namespace of the Qt types, which the two macros open when Qt is built with one. Failed
// comparisons then show readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}'; }
QT_END_NAMESPACE

namespace orvel::editor::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The rate that waveImage() writes, that reopen() gives for raw files and that the checks expect
// back.
constexpr uint32_t kRate = 11025;
// Counted in frames, not words: a stereo signal of this length has 6000 words.
constexpr uint32_t kFrames = 3000;

// A smooth signal that every codec can follow: a sine per channel, the right one slower.
Words sine(uint32_t frames, int channels, double amplitude = 9000) {
    // Words are interleaved by frame. The phase c starts the right channel away from zero: at
    // frame 0 the left word is 0 and the right one 9000 * sin(1) = 7573, so swapped channels show
    // at once. The result depends on the arguments alone, so tests call it again instead of
    // keeping a copy, and a shorter signal is the beginning of a longer one.
    Words w;
    for (uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            w.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(f * (c ? 0.031 : 0.053) + c))));
    return w;
}

Bytes fileBytes(const fs::path &p) {
    // A file that cannot be opened gives an empty vector, so a comparison with the expected bytes
    // fails instead of throwing.
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void le32(Bytes &b, uint32_t v) {
    // Lowest byte first: 11025 is 0x2B11 and goes out as 11 2B 00 00.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes chunk(const char *id, const Bytes &body) {
    // The id must have at least four characters, because exactly four are read whatever its
    // length.
    Bytes b(id, id + 4);
    le32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    // RIFF chunks start at even offsets. The pad byte is not counted in the size field: a body of
    // 61 bytes states 61 and takes up 62.
    if (body.size() & 1)
        b.push_back(0);
    return b;
}
// The whole std::string is copied, zero bytes included, so callers with binary content must build
// the string with an explicit length.
Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// A 16-bit PCM WAVE of words with extra chunks after the data.
Bytes waveImage(const Words &words, int channels, const std::vector<Bytes> &extra = {}) {
    // The samples begin at byte 44: 12 bytes of RIFF header, 24 of format chunk and 8 of data
    // chunk header. Several tests compare a saved file with this image byte by byte, so a change
    // here changes what they demand of the editor's WAVE writer.
    Bytes fmt;
    auto le16 = [&](uint16_t v) { fmt.push_back(static_cast<uint8_t>(v)); fmt.push_back(static_cast<uint8_t>(v >> 8)); };
    le16(1);
    le16(static_cast<uint16_t>(channels));
    le32(fmt, kRate);
    // Bytes per second: 11025 * 2 * 2 = 44100 for stereo, with 4 bytes to a frame below.
    le32(fmt, kRate * 2 * static_cast<uint32_t>(channels));
    le16(static_cast<uint16_t>(2 * channels));
    le16(16);
    Bytes data(words.size() * 2);
    // The words are copied in the byte order of the machine, which matches WAVE on a little-endian
    // one.
    std::memcpy(data.data(), words.data(), data.size());
    Bytes body = text("WAVE");
    for (const Bytes &c : {chunk("fmt ", fmt), chunk("data", data)})
        body.insert(body.end(), c.begin(), c.end());
    for (const Bytes &c : extra)
        body.insert(body.end(), c.begin(), c.end());
    Bytes riff = text("RIFF");
    // The size counts from "WAVE" on and leaves out the eight bytes of "RIFF" and the size itself.
    le32(riff, static_cast<uint32_t>(body.size()));
    riff.insert(riff.end(), body.begin(), body.end());
    return riff;
}

// The names of the files in a folder.
std::set<std::string> listing(const fs::path &dir) {
    // A set, because a directory is read in no fixed order. The tests compare it whole, so a
    // temporary file left behind by a save makes them fail.
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

class SaveTest : public ViewFixture {
protected:
    // A subfolder for the sounds of a test, so that listing() shows what the test and its saves
    // put there and not the other contents of dir.
    fs::path files;

    void SetUp() override {
        // The path below is built from dir, so the base class has to be set up first.
        ViewFixture::SetUp();
        files = dir / "files";
        fs::create_directories(files);
        startEditor();
    }
    void TearDown() override {
        // This setting outlives the test. Left on, it would make later tests in the same process
        // write text details where they expect the extra chunks or a plain file.
        saveDetailsInFile() = false;
        ViewFixture::TearDown();
    }

    DocumentWindow *openWave(const std::string &name, const Words &words, int channels, const std::vector<Bytes> &extra = {}) {
        // The source is a real file on disk, so a later Save has a path and type to write back to.
        // The result can be null, which callers check first.
        return open(writeBytes(files, name, waveImage(words, channels, extra)));
    }
    // Opens a file of a known type the way a recent-file entry does; raw files take the given
    // choices in the Raw File Type dialog.
    DocumentWindow *reopen(const QString &path, int type, int bits = 16, int channels = 1) {
        OpenRequest request;
        request.path = path;
        // The type is given rather than worked out from the file, because the round trip names its
        // files .out whatever they hold.
        request.typeKnown = true;
        request.fileType = type;
        RawFileChoice &raw = rawFileChoice();
        // The choices are shared between calls, so they are reset before the ones for this file
        // are filled in.
        raw = RawFileChoice{};
        raw.bits = bits;
        raw.channels = channels;
        // Raw data of 16 bits is read back as signed, that of 8 bits as unsigned.
        raw.isSigned = bits == 16;
        raw.rate = kRate;
        // Presses item 1 if the raw file dialog comes up. Whether it did is not checked, so the
        // same helper serves the types that open without asking.
        ModalAction ok(QStringLiteral("DLGRAWFILETYPE"), [](QWidget *d) { dialogItem<QPushButton>(d, 1)->click(); });
        DocumentWindow *w = openDocument(request);
        // Lets events that the opening has queued run before the caller looks at the window.
        QApplication::processEvents();
        return w;
    }
    static SaveTarget target(const fs::path &path, int type, int conversion) {
        SaveTarget t;
        t.path = QString::fromStdString(path.string());
        t.fileType = type;
        t.conversion = conversion;
        return t;
    }
};

// ---- Round trips --------------------------------------------------------------------------------

struct Expectation {
    // Channels the saved file should have, which can be fewer than the document's.
    int channels;
    bool eightBit;
    // Marks a lossy encoding: its samples are compared by their mean error, the others exactly.
    bool adpcm;
};

Expectation expectationOf(int conversion, int sourceChannels) {
    // The PCM choices fix the channels and the width, while an ADPCM choice keeps the channels of
    // the source. Whatever has no case here is taken for ADPCM, so a new PCM conversion needs its
    // own case or it would be checked too loosely.
    switch (conversion) {
    case Conv8BitMono: return {1, true, false};
    case Conv8BitStereo: return {2, true, false};
    case Conv16BitMono: return {1, false, false};
    case Conv16BitStereo: return {2, false, false};
    default: return {sourceChannels, false, true};
    }
}

// Every type and conversion of the list, from a stereo document (Left for the mono choices) and,
// for the ADPCM choices, also from a mono one: open, save, reopen, compare.
TEST_F(SaveTest, EveryTypeAndConversionRoundTripsThroughTheEditor) {
    for (int channels : {2, 1}) {
        const Words words = sine(kFrames, channels);
        for (const SaveTypeRow &row : saveTypeRows()) {
            for (int conversion : row.conversions) {
                const Expectation e = expectationOf(conversion, channels);
                // A PCM choice gives the same kind of file from either source, and starting from
                // stereo also tests the reduction to mono.
                if (channels == 1 && !e.adpcm)
                    continue; // the stereo pass covers the PCM choices
                // Type, conversion and source channels together make the name unique, so no pass
                // writes over the files of another.
                const std::string name = "rt_" + std::to_string(row.fileType) + "_" + std::to_string(conversion) + "_" +
                                         std::to_string(channels);
                SCOPED_TRACE(name + " " + row.description.toStdString());
                // Each pass starts from a new window, because a save can give the window another
                // file, title and type.
                DocumentWindow *w = openWave(name + "_src.wav", words, channels);
                ASSERT_NE(w, nullptr);
                const fs::path out = files / (name + ".out");
                // The library refuses stereo Dialogic ADPCM; the test of that refusal is below.
                if (e.adpcm && conversion == ConvDialogicAdpcm && channels == 2) {
                    // The window was opened before this check, so it has to be closed before the
                    // pass is left.
                    w->destroyWindow();
                    continue;
                }
                // 202 picks the left channel. The answer is ready in each pass, and the count
                // after the save shows that the question came exactly when two channels had to
                // become one.
                ModalScript left({choose(QStringLiteral("Stereo To Mono"), 202)});
                ASSERT_TRUE(saveDocument(w, target(out, row.fileType, conversion)));
                EXPECT_EQ(left.done(), channels == 2 && e.channels == 1 ? 1 : 0);
                // The sound was never changed after opening, and saving it under another name must
                // not mark it, even when the file holds less than the window.
                EXPECT_FALSE(w->document()->modified);
                // A file of fewer channels or bits than the window is not the window's file.
                const bool converted = e.channels != channels || e.eightBit;
                // An ADPCM file with the same channels counts as the window's own here, though its
                // samples are not exact. A stereo window saved as 8-bit mono keeps the name ending
                // in _src.wav; saved as 16-bit stereo it takes the one ending in .out.
                EXPECT_EQ(w->windowTitle(), QString::fromStdString((converted ? files / (name + "_src.wav") : out).filename().string()));
                w->destroyWindow();

                // The width and channels passed here matter for raw files, which have no header to
                // state them.
                DocumentWindow *back = reopen(QString::fromStdString(out.string()), row.fileType, e.eightBit ? 8 : 16, e.channels);
                ASSERT_NE(back, nullptr);
                const SampleDocument *doc = back->document();
                EXPECT_EQ(doc->channels, e.channels);
                // VOC and Covox V8 keep the rate as a divisor of a clock: the nearest they can hold.
                if (row.fileType == SMP_TYPE_VOC || row.fileType == SMP_TYPE_V8)
                    EXPECT_NEAR(doc->rate, kRate, kRate / 100.0);
                else
                    EXPECT_EQ(doc->rate, kRate);
                Words expected = words;
                if (e.channels == 1 && channels == 2) {
                    expected.clear();
                    for (uint32_t f = 0; f < kFrames; ++f)
                        expected.push_back(words[2 * f]); // Left was chosen
                }
                const Words got = soundWords(doc);
                // Stops here on a difference, because the loop below indexes both lists by the
                // size of one.
                ASSERT_EQ(got.size(), expected.size());
                double error = 0, worst = 0;
                for (size_t i = 0; i < got.size(); ++i) {
                    // An 8-bit file keeps the high byte of each word. The shift rounds down, not
                    // towards zero: 300 becomes 1 * 256 = 256, and -1 becomes -1 * 256 = -256.
                    const int want = e.eightBit ? (expected[i] >> 8) * 256 : expected[i];
                    const double d = std::abs(got[i] - want);
                    error += d * d;
                    worst = std::max(worst, d);
                }
                // The limit is a root mean square error of 900, a tenth of the sine's amplitude.
                // The largest single error is held to zero for the PCM choices alone.
                if (e.adpcm)
                    // Within the codec's bound; one predictor runs through both channels of Yamaha
                    // stereo data, so that one is the loosest.
                    EXPECT_LT(std::sqrt(error / static_cast<double>(got.size())), 9000 * 0.1) << "within the codec's bound";
                else
                    EXPECT_EQ(worst, 0) << "lossless at the saved width";
                back->destroyWindow();
            }
        }
    }
}

TEST_F(SaveTest, StereoDialogicAdpcmShowsTheLibrarysRefusalAndKeepsTheOldFile) {
    DocumentWindow *w = openWave("st.wav", sine(1000, 2), 2);
    ASSERT_NE(w, nullptr);
    // Marked by hand, so that the check at the end can tell whether a refused save wrongly clears
    // the mark.
    markModified(w);
    const fs::path out = files / "st.vox";
    // Ten bytes that are no sound at all: if the refused save touched the file, the comparison
    // below would show it.
    writeBytes(files, "st.vox", Bytes(10, 9));
    MessageBoxAnswer ok(ORVEL_IDOK);
    EXPECT_FALSE(saveDocument(w, target(out, SMP_TYPE_VOX, ConvDialogicAdpcm)));
    EXPECT_EQ(ok.text(), QStringLiteral("The output file type does not support Stereo data."));
    EXPECT_EQ(fileBytes(out), Bytes(10, 9));
    EXPECT_TRUE(w->document()->modified);
    EXPECT_EQ(listing(files), (std::set<std::string>{"st.wav", "st.vox"}));
}

// ---- Other programs ---------------------------------------------------------------------------

std::string runCommand(const std::string &cmd) {
    // Returns what the command prints. Its error output is dropped and its exit status is not
    // reported, so a failed command shows as empty text, which the number checks then read as 0.
    std::string out;
    if (FILE *p = ::popen((cmd + " 2>/dev/null").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        ::pclose(p);
    }
    return out;
}

std::string readRawSettingFrom(const char *section, const char *key) {
    // Reads the settings file itself, so a test sees what was written to disk and not what the
    // editor holds in memory. A missing key gives empty text.
    return getPrivateProfileString(section, key, "", kSettingsFile);
}

// The shell's own lookup decides: its status is 0 when the name can be run.
bool haveProgram(const char *name) { return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0; }

Words rawWords(const fs::path &p) {
    const Bytes b = fileBytes(p);
    // An odd last byte is left out, and a file that was not produced gives no words, which the
    // size check of the caller catches.
    Words w(b.size() / 2);
    std::memcpy(w.data(), b.data(), w.size() * 2);
    return w;
}

// Single bits, so that a case can name several programs in one number.
enum Tool { Sox = 1, Ffmpeg = 2, Sndfile = 4 };

struct InteropCase {
    const char *name;
    int type;
    int conversion;
    const char *extension; // as the other programs know the type
    // A combination of Tool bits: the programs that are asked to read this file.
    int tools;
};

// What sox, ffmpeg and libsndfile decode from files we write: the same samples (at the saved width,
// within the codec's bound for ADPCM), rate and channels.
TEST_F(SaveTest, FilesWeSaveOpenInOtherProgramsWithOurSamples) {
    const InteropCase cases[] = {
        {"wave16", SMP_TYPE_WAVE, Conv16BitStereo, ".wav", Sox | Ffmpeg | Sndfile},
        {"wave8", SMP_TYPE_WAVE, Conv8BitMono, ".wav", Sox | Ffmpeg | Sndfile},
        {"waveadpcm", SMP_TYPE_WAVE, ConvMsAdpcm, ".wav", Sox | Ffmpeg | Sndfile},
        {"aiff16", SMP_TYPE_AIFF, Conv16BitStereo, ".aif", Sox | Ffmpeg | Sndfile},
        {"aiff8", SMP_TYPE_AIFF, Conv8BitMono, ".aif", Sox | Ffmpeg | Sndfile},
        {"voc8", SMP_TYPE_VOC, Conv8BitMono, ".voc", Sox | Ffmpeg | Sndfile},
        {"svx8", SMP_TYPE_SVX, Conv8BitMono, ".8svx", Sox | Ffmpeg | Sndfile},
        {"smpvision", SMP_TYPE_SMPVISION, Conv16BitMono, ".smp", Sox},
    };
    const Words words = sine(kFrames, 2);
    for (const InteropCase &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentWindow *w = openWave(std::string(c.name) + "_src.wav", words, 2);
        ASSERT_NE(w, nullptr);
        const fs::path out = files / (std::string(c.name) + c.extension);
        const Expectation e = expectationOf(c.conversion, 2);
        // Stays ready until the end of the pass. A case that keeps both channels leaves it unused,
        // so its count is not checked here.
        ModalScript left({choose(QStringLiteral("Stereo To Mono"), 202)});
        ASSERT_TRUE(saveDocument(w, target(out, c.type, c.conversion)));
        w->destroyWindow();
        Words expected;
        // For a mono file the inner loop runs once and takes word 2 * f, the left channel, to
        // match the answer 202 above. Eight-bit files again keep the high byte.
        for (uint32_t f = 0; f < kFrames; ++f)
            for (int ch = 0; ch < e.channels; ++ch)
                expected.push_back(e.eightBit ? static_cast<int16_t>((words[2 * f + ch] >> 8) * 256) : words[2 * f + ch]);
        // The 8-bit VOC file holds its rate as a divisor, so the programs may report a rate up to
        // 1%, about 110 Hz, away from ours.
        const bool rateByDivisor = c.type == SMP_TYPE_VOC;
        auto checkSamples = [&](const char *tool, const Words &got) {
            SCOPED_TRACE(tool);
            // In a lambda this leaves only the lambda, so the rate and channel checks still run
            // when the sizes differ.
            ASSERT_EQ(got.size(), expected.size());
            double error = 0, worst = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                const double d = std::abs(got[i] - expected[i]);
                error += d * d;
                worst = std::max(worst, d);
            }
            // Half the error that the round trip allows, 450 in place of 900, since the looser
            // Yamaha encoding is not among these cases.
            if (e.adpcm)
                EXPECT_LT(std::sqrt(error / static_cast<double>(got.size())), 9000 * 0.05);
            else
                EXPECT_EQ(worst, 0);
        };
        auto checkRate = [&](const char *tool, const std::string &text) {
            SCOPED_TRACE(tool);
            // atof stops at the first character that does not belong to a number, so the two-line
            // answer of ffprobe can be passed whole and its first line is read.
            const double rate = std::atof(text.c_str());
            if (rateByDivisor)
                EXPECT_NEAR(rate, kRate, kRate / 100.0);
            else
                EXPECT_EQ(rate, kRate);
        };
        // A program that is not installed is passed over without a failure. Where none of them is
        // present, the test shows no more than that the saves succeed.
        if ((c.tools & Sox) && haveProgram("sox")) {
            const fs::path raw = files / (std::string(c.name) + ".sox.raw");
            // Decoded to signed 16-bit words without a header, the form that rawWords() reads.
            runCommand("sox '" + out.string() + "' -t raw -e signed-integer -b 16 '" + raw.string() + "'");
            checkSamples("sox", rawWords(raw));
            checkRate("sox", runCommand("soxi -r '" + out.string() + "'"));
            EXPECT_EQ(std::atoi(runCommand("soxi -c '" + out.string() + "'").c_str()), e.channels);
        }
        if ((c.tools & Ffmpeg) && haveProgram("ffmpeg")) {
            const fs::path raw = files / (std::string(c.name) + ".ffmpeg.raw");
            runCommand("ffmpeg -v error -y -i '" + out.string() + "' -f s16le -c:a pcm_s16le '" + raw.string() + "'");
            checkSamples("ffmpeg", rawWords(raw));
            const std::string probe = runCommand("ffprobe -v error -show_entries stream=sample_rate,channels -of default=nw=1:nk=1 '" +
                                                 out.string() + "'");
            checkRate("ffprobe", probe);
            // The answer is the rate, a newline and the channels. Without a newline, find() gives
            // npos and npos + 1 is 0, so substr() takes the whole text and stays in range.
            EXPECT_EQ(std::atoi(probe.substr(probe.find('\n') + 1).c_str()), e.channels) << probe;
        }
        if ((c.tools & Sndfile) && haveProgram("sndfile-info")) {
            const std::string info = runCommand("sndfile-info '" + out.string() + "'");
            // Takes the number after the first colon that follows the name. A missing name gives
            // -1, which no expected value equals.
            auto field = [&](const char *name) {
                const size_t at = info.find(name);
                return at == std::string::npos ? -1.0 : std::atof(info.c_str() + info.find(':', at) + 1);
            };
            SCOPED_TRACE(info);
            checkRate("sndfile-info", std::to_string(field("Sample Rate")));
            EXPECT_EQ(field("Channels"), e.channels);
            EXPECT_EQ(field("Frames"), kFrames);
        }
    }
}

// ---- Nothing is lost ------------------------------------------------------------------------------

// Save onto the very file the sound came from, after an edit; the permissions stay.
TEST_F(SaveTest, SaveWritesBackOntoTheFileTheSoundCameFrom) {
    const Words words = sine(2000, 2);
    DocumentWindow *w = openWave("own.wav", words, 2);
    ASSERT_NE(w, nullptr);
    const fs::path path = files / "own.wav";
    ::chmod(path.c_str(), 0640);
    Words changed = words;
    // 2000 words are 1000 stereo frames, half the old sound. The new file is shorter than the old
    // one, so remains of the old data at its end would be found.
    changed.resize(2000);
    fillSound(w, 2, changed, kRate);
    markModified(w);
    frame->routeCommand(CmdSave);
    EXPECT_FALSE(w->document()->modified);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mode set above differs from the usual 0644 of a new file, so a replacement that did not
    // take over the permissions would be noticed.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The file must be the plain image to the byte, with the new data size and nothing after the
    // samples.
    EXPECT_EQ(fileBytes(path), waveImage(changed, 2));
    EXPECT_EQ(listing(files), std::set<std::string>{"own.wav"});
    EXPECT_EQ(editor().settings.recentFiles.front().path, path.string());
}

// Sounds read from encodings their WAVE file cannot be written in (24-bit PCM, Yamaha ADPCM) save
// back as 16-bit PCM of their own channels: the 24-bit samples rounded, nothing cut to 8-bit mono.
TEST_F(SaveTest, SaveWritesTodaysWaveEncodingsBackAsSixteenBitPcm) {
    const Words words = sine(1500, 2);
    Bytes wide;
    for (int16_t w : words) {
        // The word plus a low byte that rounds it up: the saved word is one more.
        wide.push_back(0x80);
        // A 24-bit sample is stored lowest byte first, so the word fills the upper two bytes. The
        // word 0 becomes 80 00 00, that is 128 of 256 steps, and rounds up to 1.
        wide.push_back(static_cast<uint8_t>(w));
        wide.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
    }
    Words roundedUp = words;
    // The largest word has nothing above it and would stay as it is. The sine reaches only 9000,
    // so here each word simply gains one.
    for (int16_t &w : roundedUp) w = static_cast<int16_t>(w == 32767 ? 32767 : w + 1);
    // Builds a file like waveImage() does, but with a free format tag, sample width and frame or
    // block size. The channels are fixed at two.
    const auto encoded = [&](uint16_t tag, uint16_t bits, uint16_t align, const Bytes &data) {
        Bytes fmt;
        auto le16 = [&](uint16_t v) { fmt.push_back(static_cast<uint8_t>(v)); fmt.push_back(static_cast<uint8_t>(v >> 8)); };
        le16(tag);
        le16(2);
        le32(fmt, kRate);
        le32(fmt, kRate * align);
        le16(align);
        le16(bits);
        Bytes body = text("WAVE");
        for (const Bytes &c : {chunk("fmt ", fmt), chunk("data", data)}) body.insert(body.end(), c.begin(), c.end());
        Bytes riff = text("RIFF");
        le32(riff, static_cast<uint32_t>(body.size()));
        riff.insert(riff.end(), body.begin(), body.end());
        return riff;
    };
    const struct {
        const char *name;
        Bytes image;
        // Frames expected in the saved file. The 9000 bytes of 24-bit stereo take 6 bytes a frame
        // and make 1500. Each of the 600 ADPCM bytes holds two 4-bit samples, one for each
        // channel, and so makes one frame.
        std::size_t frames;
    } cases[] = {
        {"wide.wav", encoded(1, 24, 6, wide), 1500},
        {"yamaha.wav", encoded(0x20, 4, 2, Bytes(600, 0x17)), 600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentWindow *w = open(writeBytes(files, c.name, c.image));
        ASSERT_NE(w, nullptr);
        markModified(w);
        frame->routeCommand(CmdSave);
        EXPECT_FALSE(w->document()->modified);
        const Bytes saved = fileBytes(files / c.name);
        // The header fields below are read at fixed offsets, so a file too short for them has to
        // stop the test here.
        ASSERT_GE(saved.size(), 44u);
        EXPECT_EQ(saved[20] | saved[21] << 8, 1);  // PCM
        EXPECT_EQ(saved[22] | saved[23] << 8, 2);  // stereo
        EXPECT_EQ(saved[34] | saved[35] << 8, 16); // bits
        // Four bytes for each 16-bit stereo frame after the header: 6044 bytes for the first case
        // and 2444 for the second.
        EXPECT_EQ(saved.size(), 44u + c.frames * 4);
        // The frame count picks out the 24-bit case, whose saved samples are known exactly. For
        // the ADPCM case the format and size are enough.
        if (c.frames == 1500) {
            EXPECT_EQ(saved, waveImage(roundedUp, 2));
        }
        frame->routeCommand(CmdClose);
    }
}

// The window shows the desktop's modified mark from the first change until the save; the name that
// prompts and the Window menu read stays without it.
TEST_F(SaveTest, TheTitleIsMarkedModifiedFromAnEditUntilTheSave) {
    DocumentWindow *w = openWave("marked.wav", sine(2000, 2), 2);
    ASSERT_NE(w, nullptr);
    QMdiSubWindow *sub = w->subWindow();
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->isWindowModified());
    select(w->document(), 100, 199);
    frame->routeCommand(CmdDelete);
    EXPECT_TRUE(sub->isWindowModified());
    // In Qt [*] is a placeholder: the window system shows it as a mark while windowModified is set
    // and as nothing otherwise. The subwindow's title must hold it, or setting the flag has no
    // visible effect.
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("marked.wav[*]"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("marked.wav"));
    frame->routeCommand(CmdSave);
    EXPECT_FALSE(w->document()->modified);
    EXPECT_FALSE(sub->isWindowModified());
    frame->routeCommand(CmdUndo);
    EXPECT_TRUE(w->document()->modified) << "an undo after the save changes the sound again";
    EXPECT_TRUE(sub->isWindowModified());
}

TEST_F(SaveTest, ACancelledSaveLeavesTheOldFileAndNoStrayFiles) {
    // Long enough, 800000 words, for the save to still be running when the timer gets its turn to
    // press the button.
    DocumentWindow *w = openWave("long.wav", sine(400000, 2), 2);
    ASSERT_NE(w, nullptr);
    markModified(w);
    const Bytes old = fileBytes(files / "long.wav");
    QString caption;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // The timer keeps firing during the save. A caption already taken means the button was
        // pressed, so it is not pressed twice.
        if (!modal || !caption.isEmpty())
            return;
        if (auto *button = dialogItem<QPushButton>(modal, 2)) {
            caption = modal->windowTitle();
            button->click();
        }
    });
    // An interval of 0 fires whenever the event loop has nothing else to do, which includes the
    // events handled while the save is running.
    cancel.start(0);
    // Ready for a message that should not come: it would be answered instead of blocking the test,
    // and the check of shown() would then report it.
    MessageBoxAnswer anyMessage(ORVEL_IDOK);
    // The target is the very file the sound came from, so a cancel halfway must leave the old
    // content in place.
    EXPECT_FALSE(saveDocument(w, target(files / "long.wav", SMP_TYPE_WAVE, ConvMsAdpcm)));
    EXPECT_EQ(caption, QStringLiteral("File Save"));
    EXPECT_FALSE(anyMessage.shown());
    EXPECT_EQ(fileBytes(files / "long.wav"), old);
    EXPECT_EQ(listing(files), std::set<std::string>{"long.wav"});
    EXPECT_TRUE(w->document()->modified);
}

// A disk that fills up during the save: a small tmpfs mounted for the test.
TEST_F(SaveTest, AFullDiskLeavesTheOldFileAndNoStrayFiles) {
    const fs::path disk = dir / "disk";
    fs::create_directories(disk);
    // Mounting needs privileges that a normal user lacks, so the test is skipped there instead of
    // failing.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=512k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // Unmounts in its destructor, so the disk also goes away when an ASSERT leaves the test early.
    struct Unmount {
        fs::path p;
        ~Unmount() { ::umount(p.c_str()); }
    } unmount{disk};
    const Words words = sine(60000, 2); // 240 KB of data: the old file and its replacement do not both fit
    const std::string path = writeBytes(disk, "full.wav", waveImage(words, 2));
    DocumentWindow *w = open(path);
    ASSERT_NE(w, nullptr);
    markModified(w);
    const Bytes old = fileBytes(path);
    // Of the 524288 bytes the old file takes 240044 and the filler 204800. Less than 80 KB remain,
    // too little for a new file of 240 KB beside the old one.
    std::ofstream(disk / "filler", std::ios::binary).write(std::string(200 * 1024, 'f').data(), 200 * 1024);
    MessageBoxAnswer ok(ORVEL_IDOK);
    frame->routeCommand(CmdSave);
    EXPECT_EQ(ok.text(), QStringLiteral("There is not enough room to save the file.\nMake sure there is enough space available on the desired drive."));
    EXPECT_EQ(fileBytes(path), old);
    // The filler is part of the expected list; what must not appear is a half-written replacement.
    EXPECT_EQ(listing(disk), (std::set<std::string>{"full.wav", "filler"}));
    EXPECT_TRUE(w->document()->modified);
}

TEST_F(SaveTest, AReadOnlyFileOrFolderGetsAClearMessageAndStaysAsItWas) {
    DocumentWindow *w = openWave("ro.wav", sine(500, 1), 1);
    ASSERT_NE(w, nullptr);
    markModified(w);
    const fs::path path = files / "ro.wav";
    const Bytes old = fileBytes(path);
    ::chmod(path.c_str(), 0444);
    {
        // In a block of its own, so that this answer is gone before the one for the second message
        // is set up.
        MessageBoxAnswer ok(ORVEL_IDOK);
        frame->routeCommand(CmdSave);
        // Replacing a file by renaming needs write permission only on its folder, and root is not
        // held back by the mode at all. The mode alone would therefore not make such a save fail,
        // yet the message is expected.
        EXPECT_TRUE(ok.text().contains(QStringLiteral("read-only"))) << ok.text().toStdString();
    }
    EXPECT_EQ(fileBytes(path), old);
    EXPECT_TRUE(w->document()->modified);

    // A folder on a read-only disk: refused before anything is written.
    const fs::path ro = dir / "rodisk";
    fs::create_directories(ro);
    // Skipping here gives up only the second half: what was checked above has already been
    // reported.
    if (::mount("tmpfs", ro.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a read-only tmpfs here";
    MessageBoxAnswer ok(ORVEL_IDOK);
    EXPECT_FALSE(saveDocument(w, target(ro / "x.wav", SMP_TYPE_WAVE, Conv16BitMono)));
    ::umount(ro.c_str());
    EXPECT_TRUE(ok.text().contains(QStringLiteral("cannot be created"))) << ok.text().toStdString();
    EXPECT_TRUE(w->document()->modified);
}

// ---- WAVE extras --------------------------------------------------------------------------------

TEST_F(SaveTest, CueAndSamplerChunksSurviveAResaveWithYes) {
    // The length 28 is given because the content is full of zero bytes: a count of one, then one
    // cue point of 24 bytes at sample 16. The literal is split before "cue1" and "data" because c
    // and d are hex digits and would be read as part of the escape before them.
    const Bytes cue = chunk("cue ", text(std::string("\x01\x00\x00\x00" "cue1\x00\x00\x00\x00" "data\x00\x00\x00\x00\x00\x00\x00\x00\x10\x00\x00\x00", 28)));
    // 36 bytes of fixed fields and 24 for one loop. Byte 28 begins the loop count.
    Bytes smplBody(60, 0);
    smplBody[28] = 1;   // one loop
    smplBody.push_back(7); // odd size: a pad byte follows
    const Bytes smpl = chunk("smpl", smplBody);
    // Opening writes the file anew in each pass, so the second answer does not start from the
    // result of the first.
    for (int answer : {ORVEL_IDYES, ORVEL_IDNO}) {
        SCOPED_TRACE(answer);
        DocumentWindow *w = openWave("cue.wav", sine(1000, 1), 1, {cue, smpl});
        ASSERT_NE(w, nullptr);
        markModified(w);
        MessageBoxAnswer question(answer);
        frame->routeCommand(CmdSave);
        EXPECT_EQ(question.text(), catalogueText(5074));
        const Bytes saved = fileBytes(files / "cue.wav");
        // What a Yes must keep, in the order of the original file. The bytes come from chunk(), so
        // the pad byte after the odd body is compared too.
        Bytes tail = cue;
        tail.insert(tail.end(), smpl.begin(), smpl.end());
        if (answer == ORVEL_IDYES) {
            ASSERT_GE(saved.size(), tail.size());
            EXPECT_EQ(Bytes(saved.end() - static_cast<long>(tail.size()), saved.end()), tail);
        } else {
            // After a No the file is the plain image, with no trace of either chunk.
            EXPECT_EQ(saved, waveImage(sine(1000, 1), 1));
        }
        // The size in the RIFF header has to follow the choice as well: always the file's length
        // less eight.
        EXPECT_EQ(saved[4] | saved[5] << 8 | saved[6] << 16 | saved[7] << 24, static_cast<int>(saved.size() - 8));
        w->destroyWindow();
    }
}

TEST_F(SaveTest, TextDetailsAreWrittenReadBackAndShownByOtherPrograms) {
    // An INFO list written by another program in the Windows code page.
    const Bytes info = chunk("LIST", [] {
        Bytes b = text("INFO");
        for (const Bytes &c : {chunk("IART", text(std::string("Bj\xf6rk \x80\0", 8))), chunk("INAM", text(std::string("Song\0", 5)))})
            b.insert(b.end(), c.begin(), c.end());
        return b;
    }());
    DocumentWindow *w = openWave("info.wav", sine(800, 2), 2, {info});
    ASSERT_NE(w, nullptr);
    TextDetails &details = documentDetails(w->document());
    // The single bytes F6 and 80 of the file are held in memory as UTF-8, C3 B6 and E2 82 AC, and
    // the closing zero is dropped.
    EXPECT_EQ(details.texts[1], "Bj\xc3\xb6rk \xe2\x82\xac");
    EXPECT_EQ(details.texts[14], "Song");
    // The literal is split after 9f because the e that follows is a hex digit and would be taken
    // into the escape.
    details.set(3, "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln");
    // With this on, the texts are written into the file as an INFO list.
    saveDetailsInFile() = true;
    const fs::path out = files / "info_out.wav";
    ASSERT_TRUE(saveDocument(w, target(out, SMP_TYPE_WAVE, Conv16BitStereo)));
    w->destroyWindow();

    DocumentWindow *back = open(out.string());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(documentDetails(back->document()).texts, details.texts);

    // Skipped only after the round trip through the editor has been checked, so that part also
    // counts on machines without ffprobe.
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffprobe is not installed";
    const std::string cmd = "ffprobe -v error -show_entries format_tags -of default=nw=1 '" + out.string() + "'";
    std::string shown;
    if (FILE *p = ::popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p))
            shown += buf;
        ::pclose(p);
    }
    // ffprobe shows the INFO entries under its own names: IART as artist, INAM as title and ICMT
    // as comment.
    EXPECT_NE(shown.find("TAG:artist=Bj\xc3\xb6rk \xe2\x82\xac"), std::string::npos) << shown;
    EXPECT_NE(shown.find("TAG:title=Song"), std::string::npos) << shown;
    EXPECT_NE(shown.find("TAG:comment=Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln"), std::string::npos) << shown;
}

TEST_F(SaveTest, WithoutSaveInFileTheOriginalInfoListIsKeptAsExtraData) {
    const Bytes info = chunk("LIST", [] {
        Bytes b = text("INFO");
        const Bytes c = chunk("ICMT", text(std::string("keep me\0", 8)));
        b.insert(b.end(), c.begin(), c.end());
        return b;
    }());
    DocumentWindow *w = openWave("keep.wav", sine(300, 1), 1, {info});
    ASSERT_NE(w, nullptr);
    markModified(w);
    // The setting is off here, so the list is treated like any other extra chunk and the same
    // question 5074 decides about it.
    MessageBoxAnswer yes(ORVEL_IDYES);
    frame->routeCommand(CmdSave);
    EXPECT_EQ(yes.text(), catalogueText(5074));
    const Bytes saved = fileBytes(files / "keep.wav");
    // Compared with the original chunk itself, so the list has to come back byte for byte at the
    // end of the file.
    EXPECT_EQ(Bytes(saved.end() - static_cast<long>(info.size()), saved.end()), info);
}

// ---- Commands and the dialog --------------------------------------------------------------------

TEST_F(SaveTest, SaveOnASoundWithoutAWritableFileGoesToSaveAs) {
    // A NeXT file: big-endian header of six words, then 16-bit linear big-endian samples.
    Bytes next = text(".snd");
    for (uint32_t v : {24u, 1000u, 3u, kRate, 1u})
        for (int shift : {24, 16, 8, 0})
            next.push_back(static_cast<uint8_t>(v >> shift));
    // Fills the 1000 bytes of samples that the header announces. With the same value in each byte,
    // a word is 0x1111 in either byte order.
    next.resize(24 + 1000, 0x11);
    DocumentWindow *w = open(writeBytes(files, "n.au", next));
    ASSERT_NE(w, nullptr);
    markModified(w);
    // Closing the dialog counts as a cancel. That it came up at all is the point: Save has turned
    // into Save As.
    ModalAction cancel(QStringLiteral("1545"), [](QWidget *d) { d->close(); });
    frame->routeCommand(CmdSave);
    EXPECT_TRUE(cancel.done());
    EXPECT_TRUE(w->document()->modified);
}

// After a Save As that drops channels or bits the window still holds its own sound: it keeps its
// name and its mark, and a later Save does not write the reduced file's name.
TEST_F(SaveTest, ASaveAsThatConvertsLeavesTheWindowItsNameAndMark) {
    DocumentWindow *w = openWave("stereo.wav", sine(2000, 2), 2);
    ASSERT_NE(w, nullptr);
    markModified(w);
    ModalScript mix({choose(QStringLiteral("Stereo To Mono"), 204)});
    ASSERT_TRUE(saveDocument(w, target(files / "mono.svx", SMP_TYPE_SVX, Conv8BitMono)));
    // The question is asked once, for the step from two channels to one.
    EXPECT_EQ(mix.done(), 1);
    EXPECT_TRUE(fs::exists(files / "mono.svx"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("stereo.wav"));
    EXPECT_TRUE(w->document()->modified);
    EXPECT_EQ(w->document()->channels, 2);
    EXPECT_EQ(w->document()->fileType, SMP_TYPE_WAVE);
    // The document holds the path as bytes in the encoding of file names, so it is decoded before
    // the comparison.
    EXPECT_EQ(QFile::decodeName(w->document()->sourceFileRef.pathName), QString::fromStdString((files / "stereo.wav").string()));

    // Written over its own file, the window no longer matches that either: it becomes modified.
    DocumentWindow *own = openWave("own.wav", sine(500, 2), 2);
    ASSERT_NE(own, nullptr);
    ModalScript left({choose(QStringLiteral("Stereo To Mono"), 202)});
    ASSERT_TRUE(saveDocument(own, target(files / "own.wav", SMP_TYPE_WAVE, Conv8BitMono)));
    EXPECT_EQ(own->windowTitle(), QStringLiteral("own.wav"));
    // Nothing had marked this window before the save. The mark comes from the save itself, because
    // the file now holds less than the window.
    EXPECT_TRUE(own->document()->modified);

    // A save that keeps everything the window holds makes the file the window's: 16-bit VOC.
    ASSERT_TRUE(saveDocument(w, target(files / "same.voc", SMP_TYPE_VOC, Conv16BitStereo)));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("same.voc"));
    EXPECT_FALSE(w->document()->modified);
    EXPECT_EQ(w->document()->fileType, SMP_TYPE_VOC);
    DocumentWindow *back = open((files / "same.voc").string());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->document()->rate, kRate) << "the newer sound block states the rate exactly";
    EXPECT_EQ(soundWords(back->document()), sine(2000, 2));
}

// A write that fails for another reason than a full disk says so, with the system's reason.
TEST_F(SaveTest, AWriteErrorNamesItsCause) {
    DocumentWindow *w = openWave("big.wav", sine(20000, 2), 2);
    ASSERT_NE(w, nullptr);
    markModified(w);
    const fs::path out = files / "limited.wav";
    MessageBoxAnswer ok(ORVEL_IDOK);
    {
        // A file size limit for the length of the save: its writes fail with EFBIG.
        struct Limit {
            rlimit old{};
            void (*oldHandler)(int);
            // The signal has to be ignored before the limit is set, since by default SIGXFSZ ends
            // the process. Ignored, the write returns EFBIG instead.
            Limit() : oldHandler(std::signal(SIGXFSZ, SIG_IGN)) {
                ::getrlimit(RLIMIT_FSIZE, &old);
                rlimit small = old;
                // Only the soft limit is lowered, so the old value can be set again without
                // privileges. The sound needs 80000 bytes of samples and hits the limit on the
                // way.
                small.rlim_cur = 20000;
                ::setrlimit(RLIMIT_FSIZE, &small);
            }
            ~Limit() {
                ::setrlimit(RLIMIT_FSIZE, &old);
                // Undone in reverse order: the handler comes back only when the limit can no
                // longer raise the signal.
                std::signal(SIGXFSZ, oldHandler);
            }
        } limit;
        EXPECT_FALSE(saveDocument(w, target(out, SMP_TYPE_WAVE, Conv16BitStereo)));
    }
    // Checked after the block, when the limit is lifted, so that other writes of the test process
    // are not cut short by it.
    EXPECT_EQ(ok.text(), QStringLiteral("The file %1 could not be written:\n%2.")
                             .arg(QString::fromStdString(out.string()), QString::fromLocal8Bit(std::strerror(EFBIG))));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(w->document()->modified);
}

TEST_F(SaveTest, TheSaveAsDialogOffersTheTypesConversionsAndExtensions) {
    DocumentWindow *w = openWave("dlg.wav", sine(500, 2), 2);
    ASSERT_NE(w, nullptr);
    markModified(w);
    QStringList amigaFormats, waveFormats;
    QString amigaName, rawName, typedName;
    // Both start as the opposite of what is expected, so a dialog function that stops early cannot
    // pass the checks below.
    bool waveDetails = false, amigaDetails = true;
    ModalAction act(QStringLiteral("1545"), [&](QWidget *d) {
        auto *types = d->findChild<QComboBox *>(QStringLiteral("1136"));
        auto *formats = d->findChild<QComboBox *>(QStringLiteral("304"));
        auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *details = d->findChild<QPushButton *>(QStringLiteral("1556"));
        // This leaves only the function that works on the dialog. The empty lists then make the
        // checks after the command fail.
        ASSERT_TRUE(types && formats && name && details);
        for (int i = 0; i < formats->count(); ++i)
            waveFormats << formats->itemText(i) + (i == formats->currentIndex() ? "*" : "");
        waveDetails = details->isEnabled();
        // Qt sends activated and textActivated only for a choice made by the user, not for
        // setCurrentIndex(), so both are emitted by hand to make the dialog react to the new type.
        auto chooseType = [&](const QString &prefix) {
            for (int i = 0; i < types->count(); ++i)
                if (types->itemText(i).startsWith(prefix)) {
                    types->setCurrentIndex(i);
                    emit types->activated(i);
                    emit types->textActivated(types->itemText(i));
                }
        };
        chooseType(QStringLiteral("Amiga SVX"));
        for (int i = 0; i < formats->count(); ++i)
            amigaFormats << formats->itemText(i) + (i == formats->currentIndex() ? "*" : "");
        amigaName = name->text();
        amigaDetails = details->isEnabled();
        chooseType(QStringLiteral("Raw File"));
        rawName = name->text();
        chooseType(QStringLiteral("Creative Labs VOC"));
        // Typed without an extension: the file must still come out as typed.voc, with the
        // extension of the chosen type.
        name->setText(QStringLiteral("typed"));
        // accept() is a protected slot of the file dialog, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(d->findChild<QFileDialog *>(), "accept");
    });
    ModalScript channel({choose(QStringLiteral("Stereo To Mono"), 204)});
    frame->routeCommand(CmdSaveAs);
    ASSERT_TRUE(act.done());
    EXPECT_EQ(waveFormats, (QStringList{"8 Bit Mono", "8 Bit Stereo", "16 Bit Mono", "16 Bit Stereo*", "Microsoft ADPCM"}));
    EXPECT_TRUE(waveDetails);
    EXPECT_EQ(amigaFormats, QStringList{"8 Bit Mono*"});
    EXPECT_EQ(amigaName, QStringLiteral("dlg.svx"));
    EXPECT_FALSE(amigaDetails);
    EXPECT_EQ(rawName, QStringLiteral("dlg"));
    EXPECT_TRUE(fs::exists(files / "typed.voc"));
    // A window takes the name of a saved file only when nothing was dropped. So the conversion was
    // back at 16-bit stereo, although the Amiga type in between offered only 8-bit mono.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("typed.voc"));
    EXPECT_EQ(w->document()->fileType, SMP_TYPE_VOC);
}

TEST_F(SaveTest, TheDetailsDialogEditsTheTextsMarksAndDefaults) {
    const Bytes info = chunk("LIST", [] {
        Bytes b = text("INFO");
        const Bytes c = chunk("IARL", text(std::string("Shelf 3\0", 8)));
        b.insert(b.end(), c.begin(), c.end());
        return b;
    }());
    DocumentWindow *w = openWave("det.wav", sine(100, 1), 1, {info});
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->document()->modified);
    // Cancel changes nothing.
    ModalAction cancel(QStringLiteral("DETAILSDLG"), [](QWidget *d) {
        d->findChild<QLineEdit *>(QStringLiteral("409"))->setText(QStringLiteral("dropped"));
        dialogItem<QPushButton>(d, 2)->click();
    });
    frame->routeCommand(CmdDetails);
    ASSERT_TRUE(cancel.done());
    EXPECT_EQ(documentDetails(w->document()).texts[0], "Shelf 3");
    EXPECT_FALSE(w->document()->modified);

    int rows = 0;
    QString firstText, nameDescription;
    ModalAction edit(QStringLiteral("DETAILSDLG"), [&](QWidget *d) {
        auto *list = d->findChild<QListWidget *>(QStringLiteral("817"));
        auto *contents = d->findChild<QLineEdit *>(QStringLiteral("409"));
        rows = list->count();
        // Read before any row is chosen, so it shows that the dialog opens on the first entry,
        // IARL, with its text in the field.
        firstText = contents->text();
        contents->setText(QStringLiteral("Shelf 4"));
        list->setCurrentRow(14); // INAM: the edit field's text goes into IARL first
        nameDescription = d->findChild<QLabel *>(QStringLiteral("414"))->text();
        contents->setText(QStringLiteral("Caf\u00e9"));
        // The signal is emitted directly in place of a real double click. The mark was set before,
        // so it ends up cleared, which the checks below read from detailMarks() and from the
        // settings file.
        emit list->itemDoubleClicked(list->item(14)); // toggles the mark
        d->findChild<QCheckBox *>(QStringLiteral("416"))->setChecked(true);
        d->findChild<QCheckBox *>(QStringLiteral("419"))->setChecked(true);
        dialogItem<QPushButton>(d, 1)->click();
    });
    frame->routeCommand(CmdDetails);
    ASSERT_TRUE(edit.done());
    EXPECT_EQ(rows, kDetailCount);
    EXPECT_EQ(firstText, QStringLiteral("Shelf 3"));
    EXPECT_FALSE(nameDescription.isEmpty());
    const TextDetails &d = documentDetails(w->document());
    EXPECT_EQ(d.texts[0], "Shelf 4");
    EXPECT_EQ(d.texts[14], "Caf\xc3\xa9");
    EXPECT_TRUE(w->document()->modified);
    EXPECT_TRUE(saveDetailsInFile());
    EXPECT_FALSE(detailMarks()[14]);
    // The stored form is the mark, a comma and the text in UTF-8, so the cleared mark gives a
    // leading 0.
    EXPECT_EQ(readRawSettingFrom(kDetailsSection, "INAM"), "0,Caf\xc3\xa9");
    EXPECT_EQ(defaultDetails().texts[0], "Shelf 4");
    // Marks and defaults are shared by all documents and outlive this one. They are put back so
    // that the rest of this test and later ones do not start from Shelf 4.
    detailMarks().fill(true);
    defaultDetails() = TextDetails{};

    // A new sound starts from the defaults with today's date and the program; a file without an
    // INFO list has none; Details is for WAVE sounds only.
    newDocument();
    const TextDetails &fresh = documentDetails(editor().activeDocument);
    EXPECT_EQ(fresh.texts[18], "Orvel 2.0");
    // Only the length of the date is checked, because its value depends on the day of the run.
    EXPECT_EQ(fresh.texts[5].size(), 10u);
    DocumentWindow *plain = openWave("plain.wav", sine(100, 1), 1);
    EXPECT_TRUE(documentDetails(plain->document()).empty());
}

TEST_F(SaveTest, ExtensionRules) {
    QStringList extensions;
    for (const SaveTypeRow &row : saveTypeRows())
        extensions << row.extension;
    // The order is part of the rule, since the index functions below count these rows. The
    // extension .smp occurs twice, so an extension alone does not tell the type; the last row has
    // none.
    EXPECT_EQ(extensions, (QStringList{".svx", ".smp", ".dig", ".v8", ".voc", ".vox", ".aif", ".wav", ".smp", ".qsr", ".snd", ""}));
    // Only the last extension is replaced; an earlier dot belongs to the name.
    EXPECT_EQ(replaceExtension(QStringLiteral("a.b.wav"), QStringLiteral(".voc")), QStringLiteral("a.voc"));
    EXPECT_EQ(replaceExtension(QStringLiteral("name.wav"), QString()), QStringLiteral("name"));
    // Indexes count from one, so 8 is the .wav row. A NeXT sound, which cannot be saved as what it
    // is, is offered WAVE.
    EXPECT_EQ(saveTypeIndexOf(SMP_TYPE_NEXT), 8);
    // 13 lies past the twelve rows and falls back to WAVE as well.
    EXPECT_EQ(fileTypeOfSaveIndex(13), SMP_TYPE_WAVE);
    EXPECT_EQ(fileTypeOfSaveIndex(8), SMP_TYPE_WAVE);
}

TEST_F(SaveTest, TheClosePromptsYesSavesAndAFailedSaveKeepsTheWindow) {
    DocumentWindow *w = openWave("close.wav", sine(400, 1), 1);
    ASSERT_NE(w, nullptr);
    // Half the length of the opened sound, so the file on disk shows whether the changed sound was
    // the one saved.
    Words changed = sine(200, 1);
    fillSound(w, 1, changed, kRate);
    markModified(w);
    MessageBoxAnswer yes(ORVEL_IDYES);
    frame->routeCommand(CmdClose);
    EXPECT_EQ(yes.text(), QStringLiteral("Save sound close.wav ?"));
    // The window is gone after the Yes, so the close went on once the save had succeeded.
    EXPECT_EQ(documentCount(), 0);
    EXPECT_EQ(fileBytes(files / "close.wav"), waveImage(changed, 1));
}

TEST_F(SaveTest, DeleteAsksWithTheFullPathAndCancelDeletesNothing) {
    const std::string path = writeBytes(files, "gone.wav", waveImage(sine(10, 1), 1));
    // Cancel comes first because it leaves the file in place for the second pass, which deletes
    // it.
    for (int answer : {ORVEL_IDCANCEL, ORVEL_IDOK}) {
        ModalAction choose(QStringLiteral("DeleteFile"), [&](QWidget *d) {
            auto *fd = qobject_cast<QFileDialog *>(d);
            fd->selectFile(QString::fromStdString(path));
            // Queued, so the dialog accepts from the event loop after this function has returned
            // and not from within it.
            QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
        });
        MessageBoxAnswer confirm(answer);
        frame->routeCommand(CmdDeleteFile);
        EXPECT_EQ(confirm.text(), QStringLiteral("Are you sure you want to delete?\n%1").arg(QString::fromStdString(path)));
        EXPECT_EQ(fs::exists(path), answer == ORVEL_IDCANCEL);
    }
}

} // namespace
} // namespace orvel::editor::test
