// The text details and the extra chunks of WAVE files, on byte images the tests build.
#include "editor/files/extra_chunks.h"
#include "platform/file_io.h"
#include "platform/profile.h"
#include "editor/settings/settings.h"
#include "editor/core/text_details.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace orvel;
using namespace orvel::editor;

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low byte first, as RIFF files store numbers: 0x12345678 becomes 78 56 34 12.
void le32(Bytes &b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The top byte is widened to unsigned first, because shifting a promoted int by 24 could reach its
// sign bit. The caller guarantees four bytes from at.
uint32_t le32at(const Bytes &b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The size field counts the body without the pad byte: a body of 5 bytes records 5 but takes 8 + 5
// + 1 = 14 bytes in the file.
Bytes chunk(const char *id, const std::string &body) {
    Bytes b(id, id + 4);
    le32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1)
        b.push_back(0);
    return b;
}

// The four-character type is part of the body, so the LIST size includes it.
Bytes list(const char *type, const std::vector<Bytes> &subs) {
    std::string body(type, 4);
    for (const Bytes &s : subs)
        body.append(s.begin(), s.end());
    return chunk("LIST", body);
}

// A 16-bit mono PCM WAVE of four samples with the given chunks after "data".
Bytes wave(const std::vector<Bytes> &extra, const std::vector<Bytes> &before = {}) {
    Bytes body = {'W', 'A', 'V', 'E'};
    // The explicit length is needed because the literal contains zero bytes, where a plain C
    // string would end. The fields are PCM, 1 channel, 44100 Hz, 88200 bytes per second, 2 bytes
    // per frame and 16 bits.
    const Bytes fmt = chunk("fmt ", std::string("\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00", 16));
    body.insert(body.end(), fmt.begin(), fmt.end());
    for (const Bytes &c : before)
        body.insert(body.end(), c.begin(), c.end());
    const Bytes data = chunk("data", std::string("\x01\x00\x02\x00\x03\x00\x04\x00", 8));
    body.insert(body.end(), data.begin(), data.end());
    for (const Bytes &c : extra)
        body.insert(body.end(), c.begin(), c.end());
    Bytes riff = {'R', 'I', 'F', 'F'};
    // The RIFF size covers "WAVE" and all that follows, which is the file's length less 8.
    le32(riff, static_cast<uint32_t>(body.size()));
    riff.insert(riff.end(), body.begin(), body.end());
    return riff;
}

class DetailsFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // mkdtemp writes the chosen name into its argument, so this has to be a writable array.
        char pattern[] = "/tmp/orvel_details_XXXXXX";
        dir = ::mkdtemp(pattern);
        ::setenv("ORVEL_WINDIR", dir.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The temporary stream is closed at the end of its statement, so all bytes are on disk before
    // the handle opens the file.
    FileHandle file(const std::string &name, const Bytes &bytes) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return FileHandle::open((dir / name).string(), OpenMode::ReadWrite);
    }
    Bytes contents(const std::string &name) {
        std::ifstream in(dir / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(DetailsFiles, TheInfoListIsFoundAfterOtherListsAndLongTextsAreSkipped) {
    const Bytes adtl = list("adtl", {chunk("labl", std::string("\x01\x00\x00\x00one", 8))});
    // The Name is far too long, and the unknown tag has an odd size. The reader has to step over
    // both, pad bytes included, or it would miss the Artist and the comment behind them.
    const Bytes info = list("INFO", {chunk("INAM", std::string(2000, 'n') + '\0'), chunk("IART", std::string("Ann\0", 4)),
                                     chunk("ZZZZ", "x"), chunk("ICMT", std::string("odd\0\0", 5))});
    FileHandle f = file("a.wav", wave({info}, {adtl}));
    TextDetails d;
    ASSERT_TRUE(readInfoList(f.get(), d));
    EXPECT_EQ(d.texts[14], "") << "a Name of 2000 bytes is skipped";
    EXPECT_EQ(d.texts[1], "Ann");
    EXPECT_EQ(d.texts[3], "odd") << "the text ends at its terminator, after an unknown tag";
}

TEST_F(DetailsFiles, FilesWithoutAnInfoListLeaveTheTextsAlone) {
    TextDetails d;
    // A sentinel: a failed read must not clear what the slots already hold.
    d.set(18, "kept");
    FileHandle notRiff = file("n.raw", Bytes(64, 7));
    EXPECT_FALSE(readInfoList(notRiff.get(), d));
    FileHandle plain = file("p.wav", wave({}));
    EXPECT_FALSE(readInfoList(plain.get(), d));
    EXPECT_EQ(d.texts[18], "kept");
}

TEST_F(DetailsFiles, TextsInUtf8OrTheWindowsCodePageBothReadAsUtf8) {
    EXPECT_EQ(detailTextFromFile("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac"), "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac");
    // The bytes fc and df do not form valid UTF-8 here, so the text is taken as Windows-1252,
    // where 80 is the euro sign. The literals are split before "e" because it would otherwise
    // count as another hex digit.
    EXPECT_EQ(detailTextFromFile("Gr\xfc\xdf" "e \x80"), "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac");
    EXPECT_EQ(detailTextFromFile("caf\xe9 \x93q\x94"), "caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d");
    EXPECT_EQ(detailTextFromFile("plain"), "plain");
}

TEST_F(DetailsFiles, AppendedListPadsOddLengthsAndGrowsTheRiffSize) {
    FileHandle f = file("w.wav", wave({}));
    const Bytes before = contents("w.wav");
    TextDetails d;
    d.set(1, "Artie");   // 5 characters: size 6, no pad
    d.set(14, "Titles"); // 6 characters: size 7, one pad byte
    ASSERT_EQ(appendInfoList(f.get(), d), 0);
    const Bytes after = contents("w.wav");
    const Bytes expected = list("INFO", {chunk("IART", std::string("Artie\0", 6)), chunk("INAM", std::string("Titles\0", 7))});
    ASSERT_EQ(after.size(), before.size() + expected.size());
    EXPECT_EQ(Bytes(after.begin() + static_cast<long>(before.size()), after.end()), expected);
    // The list type takes 4 bytes, IART 8 + 6 = 14, and INAM 8 + 7 + 1 = 16 with its pad byte.
    EXPECT_EQ(le32at(expected, 4), 4u + 14 + 16);
    EXPECT_EQ(le32at(after, 4), after.size() - 8);

    TextDetails back;
    // The same handle is used right after the append, so the reader has to find the start of the
    // file itself.
    ASSERT_TRUE(readInfoList(f.get(), back));
    EXPECT_EQ(back.texts, d.texts);
}

TEST_F(DetailsFiles, NothingIsAppendedWithoutTexts) {
    FileHandle f = file("e.wav", wave({}));
    const Bytes before = contents("e.wav");
    EXPECT_EQ(appendInfoList(f.get(), TextDetails{}), 0);
    EXPECT_EQ(contents("e.wav"), before);
}

TEST_F(DetailsFiles, SlotsKeepWhatAReaderTakesBack) {
    TextDetails d;
    d.set(3, std::string(1500, 'a') + "\xc3\xa9");
    EXPECT_EQ(d.texts[3].size(), kDetailTextLimit);
    // 1021 + 2 bytes exceed the limit, and cutting inside the character would leave broken UTF-8,
    // so the whole character goes.
    d.set(3, std::string(1021, 'a') + "\xc3\xa9"); // the two-byte character does not fit whole
    EXPECT_EQ(d.texts[3], std::string(1021, 'a'));
    d.set(3, "");
    EXPECT_TRUE(d.empty());
}

TEST_F(DetailsFiles, DefaultsRoundTripThroughTheSettingsFileWithTheirMarks) {
    // The stored form is the mark, a comma, then the text. Only the first comma separates, so the
    // one inside the name survives.
    ASSERT_TRUE(writePrivateProfileString(kDetailsSection, std::string("IART"), std::string("0,Somebody, Else"), kSettingsFile));
    readDefaultDetails();
    EXPECT_EQ(defaultDetails().texts[1], "Somebody, Else");
    EXPECT_FALSE(detailMarks()[1]);
    EXPECT_TRUE(detailMarks()[0]) << "a missing key reads as \"1,\"";
    EXPECT_EQ(defaultDetails().texts[0], "");

    defaultDetails().set(4, "(c) us");
    detailMarks()[4] = false;
    ASSERT_TRUE(writeDefaultDetails());
    EXPECT_EQ(getPrivateProfileString(kDetailsSection, "ICOP", "", kSettingsFile), "0,(c) us");
    EXPECT_EQ(getPrivateProfileString(kDetailsSection, "ITCH", "", kSettingsFile), "1,");
    // Defaults and marks are shared by the process, so they are put back for the tests that
    // follow.
    defaultDetails() = TextDetails{};
    detailMarks().fill(true);
}

TEST_F(DetailsFiles, ANewSoundGetsTheDefaultsTodaysDateAndTheProgram) {
    defaultDetails().set(1, "Default Artist");
    // An old date is planted in the date slot to show that today's date replaces a default, while
    // the artist is taken over.
    defaultDetails().set(5, "1999-01-01");
    TextDetails d;
    fillNewDocumentDetails(d);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    std::snprintf(date, sizeof date, "%d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    EXPECT_EQ(d.texts[1], "Default Artist");
    EXPECT_EQ(d.texts[5], date);
    EXPECT_EQ(d.texts[18], "Orvel 2.0");
    defaultDetails() = TextDetails{};
}

TEST_F(DetailsFiles, ExtraChunksAreFoundCopiedAndAppendedByteForByte) {
    const Bytes cue = chunk("cue ", std::string("\x01\x00\x00\x00" "ABCDEFGHIJKLMNOPQRSTUVWX", 28));
    const Bytes smpl = chunk("smpl", std::string(61, '\x05')); // odd: one pad byte
    const Bytes info = list("INFO", {chunk("INAM", std::string("n\0", 2))});
    FileHandle plain = file("plain.wav", wave({info}));
    EXPECT_FALSE(hasExtraChunks(plain.get()));
    EXPECT_TRUE(hasExtraChunks(plain.get(), false)) << "the INFO list counts as extra when it is not written";
    FileHandle notRiff = file("x.raw", Bytes(100, 1));
    EXPECT_FALSE(hasExtraChunks(notRiff.get()));

    FileHandle source = file("src.wav", wave({cue, info, smpl}));
    ASSERT_TRUE(hasExtraChunks(source.get()));
    FileHandle copy = file("copy", {});
    const int32_t n = copyExtraChunks(source.get(), copy.get());
    // The cue chunk takes 8 + 28 = 36 bytes and smpl 8 + 61 + 1 = 70, so 106 are copied. The INFO
    // list between them is left out, and the file's order is kept.
    Bytes expected = cue;
    expected.insert(expected.end(), smpl.begin(), smpl.end());
    ASSERT_EQ(n, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(contents("copy"), expected);

    FileHandle dest = file("dest.wav", wave({}));
    const size_t before = contents("dest.wav").size();
    // The copy was just written and is not rewound here, so appendExtraChunks has to read it from
    // its start.
    ASSERT_EQ(appendExtraChunks(copy.get(), n, dest.get()), n);
    const Bytes after = contents("dest.wav");
    EXPECT_EQ(Bytes(after.begin() + static_cast<long>(before), after.end()), expected);
    EXPECT_EQ(le32at(after, 4), after.size() - 8);
}

TEST_F(DetailsFiles, ACopyThatMeetsATruncatedChunkIsAReadError) {
    Bytes damaged = wave({chunk("cue ", std::string(40, 'c'))});
    // The chunk still declares 40 bytes but only 20 remain, so the copy has to report an error,
    // not a short count.
    damaged.resize(damaged.size() - 20);
    FileHandle source = file("damaged.wav", damaged);
    FileHandle copy = file("copy", {});
    EXPECT_EQ(copyExtraChunks(source.get(), copy.get()), ExtraReadError);
}

} // namespace
