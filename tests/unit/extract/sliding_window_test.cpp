// TabSlidingWindowStream: what can be read back, where writing and seeking are
// refused, and which writes reach the real stream and when.
#include <gtest/gtest.h>

#include <random>

#include "AbSWStm.h"
#include "legacy_test_util.h"

namespace {

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  return v;
}

void ExpectWindowError(const std::function<void()>& action, const std::string& text) {
  try {
    action();
    FAIL() << "no exception, expected " << text;
  } catch (const runtime::Exception& e) {
    EXPECT_EQ(e.Message(), text);
  }
}

// Written in uneven pieces; after each piece the last 32 KiB (all of it while less
// was written) read back exactly, and the real stream ends up with everything.
TEST(TabSlidingWindowStream, LastWindowReadsBackAndEverythingReachesTheStream) {
  const auto data = Pattern(100000);
  runtime::TMemoryStream out;
  {
    TabSlidingWindowStream window(out);
    std::mt19937 random(7);
    size_t done = 0;
    while (done < data.size()) {
      const size_t piece = std::min<size_t>(data.size() - done, random() % 20000);
      ASSERT_EQ(window.Write(data.data() + done, static_cast<int32_t>(piece)), static_cast<int32_t>(piece));
      done += piece;
      ASSERT_EQ(window.Size(), static_cast<int32_t>(done));
      const int32_t back = static_cast<int32_t>(std::min<size_t>(done, 32768));
      ASSERT_EQ(window.Seek(-back, runtime::soEnd), static_cast<int32_t>(done) - back);
      std::vector<uint8_t> read(static_cast<size_t>(back));
      ASSERT_EQ(window.Read(read.data(), back), back);
      ASSERT_TRUE(std::equal(read.begin(), read.end(), data.begin() + static_cast<ptrdiff_t>(done) - back));
    }
  }
  EXPECT_TRUE(out.Bytes() == data);
}

// The real stream lags 32 KiB behind: a chunk is written when it leaves the window,
// the rest on the final flush, each chunk once and in order.
TEST(TabSlidingWindowStream, PassesChunksOnAsTheyLeaveTheWindow) {
  std::vector<std::string> log;
  legacytest::RecordingStream out(log);
  TabSlidingWindowStream window(out);
  const auto data = Pattern(5 * 8192 + 100);
  window.Write(data.data(), 32768);
  EXPECT_TRUE(log.empty());  // the chunks that left so far lie before position 0
  window.Write(data.data() + 32768, 8192);
  EXPECT_EQ(log, std::vector<std::string>{"write 0 8192"});
  window.Write(data.data() + 40960, 100);
  EXPECT_EQ(log.size(), 1u);
  window.FlushChunks();
  EXPECT_EQ(log, (std::vector<std::string>{"write 0 8192", "write 8192 8192", "write 16384 8192",
                                           "write 24576 8192", "write 32768 8192", "write 40960 100"}));
  EXPECT_TRUE(out.Bytes() == data);
}

TEST(TabSlidingWindowStream, SeeksAnywhereFromWindowStartToSize) {
  runtime::TMemoryStream out;
  TabSlidingWindowStream window(out);
  const auto data = Pattern(50000);
  window.Write(data.data(), 32768);
  window.Write(data.data() + 32768, 50000 - 32768);
  // 50000 bytes written: two chunks have left, so the window starts at 16384.
  EXPECT_EQ(window.Seek(0, runtime::soEnd), 50000);
  EXPECT_EQ(window.Seek(16384, runtime::soBeginning), 16384);
  EXPECT_EQ(window.Seek(100, runtime::soCurrent), 16484);
  uint8_t value = 0;
  ASSERT_EQ(window.Read(&value, 1), 1);
  EXPECT_EQ(value, data[16484]);
}

TEST(TabSlidingWindowStream, RefusesSeeksOutsideAndWritesBeforeTheEnd) {
  runtime::TMemoryStream out;
  TabSlidingWindowStream window(out);
  const auto data = Pattern(50000);
  window.Write(data.data(), 32768);
  window.Write(data.data() + 32768, 50000 - 32768);
  const std::string invalidPosition = "TabSlidingWindowStream.Seek: invalid new position";
  ExpectWindowError([&] { window.Seek(50001, runtime::soBeginning); }, invalidPosition);
  ExpectWindowError([&] { window.Seek(16383, runtime::soBeginning); }, invalidPosition);
  ExpectWindowError([&] { window.Seek(1, runtime::soEnd); }, invalidPosition);
  ExpectWindowError([&] { window.Seek(0, static_cast<runtime::TSeekOrigin>(3)); },
                    "TabSlidingWindowStream.Seek: invalid origin");

  // Reads advance the position: two reads give consecutive bytes.
  EXPECT_EQ(window.Seek(20000, runtime::soBeginning), 20000);
  uint8_t a[3];
  uint8_t b[3];
  ASSERT_EQ(window.Read(a, 3), 3);
  ASSERT_EQ(window.Read(b, 3), 3);
  EXPECT_EQ(b[0], data[20003]);
  EXPECT_EQ(a[2], data[20002]);

  ExpectWindowError([&] { window.Write(data.data(), 1); }, "TabSlidingWindowStream.Write: Not at end of stream");
  window.Seek(0, runtime::soEnd);
  EXPECT_EQ(window.Write(data.data(), 1), 1);
  uint8_t none;
  EXPECT_EQ(window.Read(&none, 1), 0);  // nothing after the end
}

TEST(TabSlidingWindowStream, UnderlyingWriteFailureIsReported) {
  legacytest::LimitedStream out(100);
  TabSlidingWindowStream window(out);
  const auto data = Pattern(50000);
  window.Write(data.data(), 32768);
  ExpectWindowError([&] { window.Write(data.data() + 32768, 8192); },
                    "TabSlidingWindowStream.bsWriteChunk: write failed");
}

}  // namespace
