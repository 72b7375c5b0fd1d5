// The RIFF chunk walker the WAVE reader and the editor share: which chunks a walk gives, where
// their bodies are, and where it stops on damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/formats/riff.h"
#include "test_images.h"

namespace {

using testimg::ByteWriter;
using testimg::Bytes;
using testimg::MemFile;

// The chunks a walk gives, as "id size @body".
std::vector<std::string> walked(smpconv::RiffWalker walk) {
    std::vector<std::string> seen;
    smpconv::RiffChunk c;
    while (walk.next(c))
        seen.push_back(std::string(c.id, 4) + " " + std::to_string(c.size) + " @" + std::to_string(c.body));
    return seen;
}

struct WalkCase {
    const char *name;
    Bytes image;
    long long from;
    long long to; // -1: to the end of the file
    std::vector<std::string> expected;
};

TEST(RiffWalker, GivesTheChunksWithinTheFileAndBound) {
    const std::vector<WalkCase> cases = {
        {"even chunks", ByteWriter().riffChunk("abcd", Bytes(4)).riffChunk("efgh", Bytes(2)).take(), 0, -1,
         {"abcd 4 @8", "efgh 2 @20"}},
        // The pad byte after an odd body is not counted by the size but passed over.
        {"odd size", ByteWriter().riffChunk("odd ", Bytes(3)).riffChunk("next", Bytes(2)).take(), 0, -1,
         {"odd  3 @8", "next 2 @20"}},
        {"zero size", ByteWriter().riffChunk("zero", {}).riffChunk("data", Bytes(2)).take(), 0, -1,
         {"zero 0 @8", "data 2 @16"}},
        // A body past the end is the caller's to judge; nothing after it is read.
        {"body past the end", ByteWriter().riffChunk("abcd", Bytes(2)).text("big ").le32(1000).zeros(10).take(), 0, -1,
         {"abcd 2 @8", "big  1000 @18"}},
        {"size past 4 GB of positions", ByteWriter().text("huge").le32(0xFFFFFFFF).zeros(8).take(), 0, -1,
         {"huge 4294967295 @8"}},
        {"truncated header", ByteWriter().riffChunk("abcd", Bytes(2)).text("cut ").le16(2).take(), 0, -1,
         {"abcd 2 @8"}},
        // A bound short of the file (a RIFF size) ends the walk there.
        {"bound before the file's end", ByteWriter().riffChunk("abcd", Bytes(2)).riffChunk("past", Bytes(2)).take(),
         0, 10, {"abcd 2 @8"}},
        {"bound past the file's end", ByteWriter().riffChunk("abcd", Bytes(2)).take(), 0, 1000, {"abcd 2 @8"}},
        {"from a later chunk", ByteWriter().riffChunk("abcd", Bytes(2)).riffChunk("efgh", {}).take(), 10, -1,
         {"efgh 0 @18"}},
        {"empty file", {}, 0, -1, {}},
    };
    for (const WalkCase &c : cases) {
        SCOPED_TRACE(c.name);
        MemFile file(c.image);
        EXPECT_EQ(walked(smpconv::RiffWalker(file.fd(), c.from, c.to)), c.expected);
    }
}

TEST(RiffWalker, WalksTheEntriesOfAListAndLeavesTheHandleAtEachBody) {
    const Bytes entries = ByteWriter().riffChunk("INAM", {'a', 'b', 'c'}).riffChunk("ICMT", {'x', 0}).take();
    const Bytes image = ByteWriter()
                            .riffChunk("LIST", ByteWriter().text("INFO").bytes(entries).take())
                            .riffChunk("data", Bytes(4))
                            .take();
    MemFile file(image);
    smpconv::RiffWalker walk(file.fd(), 0);
    smpconv::RiffChunk list;
    ASSERT_TRUE(walk.find("LIST", list));
    EXPECT_EQ(walked(smpconv::RiffWalker::inside(file.fd(), list)),
              (std::vector<std::string>{"INAM 3 @20", "ICMT 2 @32"}));

    smpconv::RiffWalker inside = smpconv::RiffWalker::inside(file.fd(), list);
    smpconv::RiffChunk entry;
    ASSERT_TRUE(inside.find("ICMT", entry));
    char text[2];
    ASSERT_EQ(orvel::fileRead(file.fd(), text, 2), 2);
    EXPECT_EQ(text[0], 'x');

    // The walk outside goes on after the whole list.
    smpconv::RiffChunk data;
    ASSERT_TRUE(walk.next(data));
    EXPECT_TRUE(data.is("data"));
    EXPECT_EQ(data.body, static_cast<long long>(8 + list.size + 8));
}

TEST(RiffHead, TellsARiffFileFromOthersAndAMissingFormType) {
    struct Case {
        const char *name;
        Bytes image;
        smpconv::RiffHead::Result expected;
    };
    const std::vector<Case> cases = {
        {"wave", ByteWriter().text("RIFF").le32(4).text("WAVE").take(), smpconv::RiffHead::Ok},
        {"other id", ByteWriter().text("RIFX").le32(4).text("WAVE").take(), smpconv::RiffHead::NotRiff},
        {"cut in the header", ByteWriter().text("RIFF").le16(4).take(), smpconv::RiffHead::NotRiff},
        {"no form type", ByteWriter().text("RIFF").le32(4).text("WA").take(), smpconv::RiffHead::NoFormType},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemFile file(c.image);
        smpconv::RiffHead head;
        EXPECT_EQ(smpconv::readRiffHead(file.fd(), head), c.expected);
        if (c.expected == smpconv::RiffHead::Ok) {
            EXPECT_TRUE(head.is("WAVE"));
            EXPECT_EQ(head.end(), 12);
        }
    }
}

} // namespace
