// The chunk sink on its own, driven as the transport thread drives it: which answers it writes,
// and what the file looks like after a chunk that did or did not arrive whole.
#include "launcher/update/HttpChunkSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

using Action = eng::http::BodySink::Action;
using Outcome = FHttpChunkSink::EOutcome;

// An empty value yields no Content-Range header at all, not an empty one.
eng::CiMap<std::string> rangeHeader(const std::string& value) {
  eng::CiMap<std::string> headers;
  if (!value.empty()) headers.put("content-range", value);
  return headers;
}

TEST(HttpChunkSinkTest, OnlyTheRequestedRangeIsWritten) {
  // The chunk asked for: bytes 100-199 of a 1000-byte file.
  struct Case {
    const char* name;
    bool ranged;
    int code;
    std::string contentRange;
    Action expected;
  };
  const Case cases[] = {
      {"exact range", true, 206, "bytes 100-199/1000", Action::Write},
      {"exact range, total unknown", true, 206, "bytes 100-199/*", Action::Write},
      {"range ignored", true, 200, "", Action::Abort},
      {"206 without Content-Range", true, 206, "", Action::Abort},
      {"another start", true, 206, "bytes 0-99/1000", Action::Abort},
      {"shorter range", true, 206, "bytes 100-150/1000", Action::Abort},
      {"another total", true, 206, "bytes 100-199/2000", Action::Abort},
      {"garbage Content-Range", true, 206, "items 100-199/1000", Action::Abort},
      {"error page", true, 503, "", Action::Discard},
      {"not found, whole file", false, 404, "", Action::Discard},
      {"whole file in one answer", false, 200, "", Action::Write},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    FHttpChunkSink sink(dir.file("Staging/a.7z"), 100, 100, c.ranged, 1000);
    EXPECT_EQ(sink.begin(c.code, rangeHeader(c.contentRange)), c.expected);
    sink.end(true);
    if (c.expected == Action::Abort) {
      EXPECT_EQ(sink.GetOutcome(), Outcome::Rejected);
    }
    if (c.expected == Action::Discard) {
      EXPECT_EQ(sink.GetOutcome(), Outcome::NotWritten);
    }
    if (c.expected != Action::Write) {
      EXPECT_FALSE(dir.exists("Staging/a.7z")) << "a refused answer must not create the file";
    }
  }
}

TEST(HttpChunkSinkTest, WholeChunkLandsAtItsOffsetAndKeepsWhatFollows) {
  test::TempDir dir;
  const std::string before = test::randomBytes(300, 3);
  const std::string path = dir.write("a.7z", before);
  const std::string chunk = test::randomBytes(100, 4);
  FHttpChunkSink sink(path, 100, 100, true, 1000);
  ASSERT_EQ(sink.begin(206, rangeHeader("bytes 100-199/1000")), Action::Write);
  // Two pieces show that each write continues where the last one stopped: 60 bytes from offset
  // 100, then 40 from offset 160.
  ASSERT_TRUE(sink.write(chunk.data(), 60));
  ASSERT_TRUE(sink.write(chunk.data() + 60, 40));
  sink.end(true);
  EXPECT_EQ(sink.GetOutcome(), Outcome::Written);
  // Bytes 0-99 and 200-299 stay as they were; only the chunk's own range is replaced.
  EXPECT_TRUE(test::readFile(path) == before.substr(0, 100) + chunk + before.substr(200));
}

TEST(HttpChunkSinkTest, BodyIsGatheredIntoWritesOfTheConfiguredSize) {
  // A 10,000-byte chunk at offset 0 handed over in 1,000-byte pieces, gathered into 4,096-byte
  // writes: the file grows by whole buffers only, and the rest lands when the body is complete.
  struct RestoreWriteBytes {
    std::size_t saved = eng::http::sinkWriteBytes();
    ~RestoreWriteBytes() { eng::http::setSinkWriteBytes(saved); }
  } restore;
  eng::http::setSinkWriteBytes(4096);
  test::TempDir dir;
  const std::string path = dir.file("a.7z");
  const std::string chunk = test::randomBytes(10000, 7);
  FHttpChunkSink sink(path, 0, 10000, true, 10000);
  ASSERT_EQ(sink.begin(206, rangeHeader("bytes 0-9999/10000")), Action::Write);
  std::vector<std::size_t> sizes;
  for (std::size_t at = 0; at < chunk.size(); at += 1000) {
    ASSERT_TRUE(sink.write(chunk.data() + at, 1000));
    sizes.push_back(test::readFile(path).size());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 0, 0, 0, 4096, 4096, 4096, 4096, 8192, 8192}));
  sink.end(true);
  EXPECT_EQ(sink.GetOutcome(), Outcome::Written);
  EXPECT_TRUE(test::readFile(path) == chunk);
}

TEST(HttpChunkSinkTest, ChunkThatDidNotArriveWholeIsCutOffAgain) {
  const std::string head = test::randomBytes(100, 5);  // the whole chunks already held
  const std::string chunk = test::randomBytes(100, 6);
  struct Case {
    const char* name;
    std::string heldBefore;  // the file before the chunk; "-" for no file
    int written;             // bytes of the chunk handed to the sink
    bool complete;           // the transfer ended with a whole answer
    bool cancel;
    Outcome outcome;
    std::string after;  // "-" for no file
  };
  // The file must return to its earlier length, not to the chunk's start. With 20 chunk bytes held
  // and 50 arriving, it grows from 120 to 150 bytes and is cut back to 120. With 70 held and 40
  // arriving it never grows and stays at 170. The overwritten bytes are equal because both come
  // from the same chunk. A short body is Rejected only if the transfer claimed to be whole; a
  // dropped one is NotWritten.
  const Case cases[] = {
      {"dropped connection", head, 40, false, false, Outcome::NotWritten, head},
      {"whole answer but short body", head, 40, true, false, Outcome::Rejected, head},
      {"partial tail held before is kept", head + chunk.substr(0, 70), 40, false, false,
       Outcome::NotWritten, head + chunk.substr(0, 70)},
      {"partial tail held before, longer now", head + chunk.substr(0, 20), 50, false, false,
       Outcome::NotWritten, head + chunk.substr(0, 20)},
      {"cancelled while writing", head, 40, true, true, Outcome::NotWritten, head},
      {"first chunk of a new file", "-", 40, false, false, Outcome::NotWritten, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // The first chunk starts at 0 with no file present. After the failure the file must be gone
    // again, not left empty.
    const bool first = c.heldBefore == "-";
    if (!first) dir.write("a.7z", c.heldBefore);
    const int64_t start = first ? 0 : 100;
    FHttpChunkSink sink(dir.file("a.7z"), start, 100, true, 1000);
    const std::string range = first ? "bytes 0-99/1000" : "bytes 100-199/1000";
    ASSERT_EQ(sink.begin(206, rangeHeader(range)), Action::Write);
    ASSERT_TRUE(sink.write(chunk.data(), c.written));
    if (c.cancel) {
      // Cancelling takes precedence over the short body: end(true) with 40 of 100 bytes then gives
      // NotWritten instead of Rejected.
      sink.Cancel();
      EXPECT_FALSE(sink.write(chunk.data() + c.written, 10)) << "a cancelled sink stops writing";
    }
    sink.end(c.complete);
    EXPECT_EQ(sink.GetOutcome(), c.outcome);
    if (c.after == "-") {
      EXPECT_FALSE(dir.exists("a.7z"));
    } else {
      EXPECT_TRUE(dir.read("a.7z") == c.after);
    }
  }
}

TEST(HttpChunkSinkTest, MoreBytesThanTheRangeAbortAndLeaveTheFileAsItWas) {
  test::TempDir dir;
  const std::string head = test::randomBytes(100, 7);
  const std::string path = dir.write("a.7z", head);
  const std::string body = test::randomBytes(150, 8);
  FHttpChunkSink sink(path, 100, 100, true, 1000);
  ASSERT_EQ(sink.begin(206, rangeHeader("bytes 100-199/1000")), Action::Write);
  EXPECT_TRUE(sink.write(body.data(), 90));
  // 90 + 60 is 50 bytes more than the range holds, so the sink refuses this write. The 90 bytes
  // accepted before it must also leave the file.
  EXPECT_FALSE(sink.write(body.data() + 90, 60));
  sink.end(false);
  // The overrun decides the outcome; end(false) on its own would have given NotWritten.
  EXPECT_EQ(sink.GetOutcome(), Outcome::Rejected);
  EXPECT_TRUE(test::readFile(path) == head);
}

TEST(HttpChunkSinkTest, FileThatCannotBeCreatedIsAWriteFailure) {
  test::TempDir dir;
  dir.write("blocker", "x");  // a file where the folder would have to be
  FHttpChunkSink sink(dir.file("blocker/a.7z"), 0, 100, false, 100);
  // begin itself reports the failure, so the file is opened before any body byte arrives.
  EXPECT_EQ(sink.begin(200, {}), Action::Abort);
  sink.end(false);
  // Kept apart from Rejected, which blames the server's answer rather than the local disk.
  EXPECT_EQ(sink.GetOutcome(), Outcome::WriteFailed);
}

}  // namespace
