// The span stream over one or more image files, and the archive's disk and image
// requests that answer it (through the host prompt hook when no event is set).
#include <gtest/gtest.h>

#include "AbSpanSt.h"
#include "AbZipTyp.h"
#include "runtime/host_prompt.h"
#include "test_support.h"

namespace {

using testsupport::TempDir;

// Copies each character of the text as one byte, so file contents can be written as short strings.
std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Each test starts with a two-image set: part.zip holds the 6 bytes "first-" and part.z01 the 6
// bytes "second"; the streams open part.zip as image 0 and reach part.z01 only if an ImageRequest
// handler supplies that name.
struct SpanFiles : ::testing::Test {
  void SetUp() override {
    testsupport::WriteNativeFile(dir.NativeJoin("part.zip"), bytesOf("first-"));
    testsupport::WriteNativeFile(dir.NativeJoin("part.z01"), bytesOf("second"));
  }
  TempDir dir;
};

// With spanning ignored, seeks clamp to the 6-byte file: 100 from the start gives 6, -100 from
// there gives 0, and -2 from the end gives 4. A read at the end then returns 0 without calling the
// handler or switching image.
TEST_F(SpanFiles, IgnoringSpanningBehavesAsAPlainFile) {
  TAbSpanStream s(dir.Join("part.zip"), 0, mkFixed, runtime::fmOpenRead);
  int asked = 0;
  s.ImageRequest = [&](TAbSpanStream&, int32_t, std::string&, bool&) { ++asked; };
  s.SetIgnoreSpanning(true);
  EXPECT_EQ(s.Seek(100, runtime::soBeginning), 6);
  EXPECT_EQ(s.Seek(-100, runtime::soCurrent), 0);
  EXPECT_EQ(s.Seek(-2, runtime::soEnd), 4);
  s.Seek(0, runtime::soEnd);
  char c;
  EXPECT_EQ(s.Read(&c, 1), 0);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(s.SwitchedImage());
}

// The first read stops at the end of image 0 even though 16 bytes were asked. Only a read made at
// that end asks for image 1, and it then returns that image's bytes.
TEST_F(SpanFiles, ReadAtTheEndMovesToTheNextImage) {
  TAbSpanStream s(dir.Join("part.zip"), 0, mkFixed, runtime::fmOpenRead);
  std::vector<int32_t> numbers;
  s.ImageRequest = [&](TAbSpanStream& sender, int32_t number, std::string& name, bool& abort) {
    EXPECT_EQ(&sender, &s);
    EXPECT_FALSE(abort);
    numbers.push_back(number);
    EXPECT_EQ(name, dir.Join("part.zip"));
    // The stream has already advanced its index before it asks, while the name still holds the
    // image being left.
    EXPECT_EQ(sender.ImageIndex(), 1);
    // Replacing the name is how the handler tells the stream which file to open as image 1.
    name = dir.Join("part.z01");
  };
  char buffer[16] = {};
  EXPECT_EQ(s.Read(buffer, 16), 6);  // a read never joins two images
  EXPECT_EQ(s.Read(buffer, 0), 0);   // nothing asked for 0 bytes
  EXPECT_TRUE(numbers.empty());
  // This read starts at the end of image 0, so it asks once with number 1, opens part.z01 and
  // reads all six of its bytes.
  EXPECT_EQ(s.Read(buffer, 16), 6);
  EXPECT_EQ(std::string(buffer, 6), "second");
  EXPECT_EQ(numbers, (std::vector<int32_t>{1}));
  EXPECT_TRUE(s.SwitchedImage());
  EXPECT_EQ(s.ImageIndex(), 1);
  EXPECT_EQ(s.CurrentImageName(), dir.Join("part.z01"));
}

// For removable media the request number counts disks from one, so moving to index 1 asks for disk
// 2 where fixed images would ask for 1.
TEST_F(SpanFiles, RemovableMediaCountsDisksFromOne) {
  TAbSpanStream s(dir.Join("part.zip"), 0, mkRemovable, runtime::fmOpenRead);
  int32_t asked = -1;
  s.ImageRequest = [&](TAbSpanStream&, int32_t number, std::string&, bool&) { asked = number; };
  s.Seek(0, runtime::soEnd);
  char c;
  s.Read(&c, 1);  // the same name again: the "disk" was changed in the drive
  EXPECT_EQ(asked, 2);
}

// A handler that sets abort makes the read throw EAbUserAbort. A stream with no handler treats the
// end of its image as the end of the data, and a seek past it clamps to the size of 6.
TEST_F(SpanFiles, RefusedOrMissingImage) {
  TAbSpanStream s(dir.Join("part.zip"), 0, mkFixed, runtime::fmOpenRead);
  s.ImageRequest = [](TAbSpanStream&, int32_t, std::string&, bool& abort) { abort = true; };
  s.Seek(0, runtime::soEnd);
  char c;
  EXPECT_THROW(s.Read(&c, 1), EAbUserAbort);

  TAbSpanStream t(dir.Join("part.zip"), 0, mkFixed, runtime::fmOpenRead);
  t.Seek(0, runtime::soEnd);
  EXPECT_EQ(t.Read(&c, 1), 0);  // nobody to ask: just the end
  EXPECT_EQ(t.Seek(10, runtime::soEnd), 6);
}

// Seeking to 8 in a 6-byte first image asks for the next image and lands 2 bytes into it. So Seek
// returns 2, and the following read gets "cond" out of "second".
TEST_F(SpanFiles, SeekingPastTheEndContinuesInTheNextImage) {
  TAbSpanStream s(dir.Join("part.zip"), 0, mkFixed, runtime::fmOpenRead);
  s.ImageRequest = [&](TAbSpanStream&, int32_t, std::string& name, bool&) { name = dir.Join("part.z01"); };
  EXPECT_EQ(s.Seek(8, runtime::soBeginning), 2);
  char buffer[4] = {};
  EXPECT_EQ(s.Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "cond");
}

// The stream keeps its own position and size and reads ahead; whatever mix of seeks
// and reads of any size a reader makes, it must see exactly what the file holds.
TEST(SpanStream, ReadsAndSeeksSeeTheFileAsItIs) {
  TempDir dir;
  // Adding i>>9 changes the pattern every 512 bytes, so it does not repeat every 256 bytes: byte 0
  // is 0 but byte 512 is 1. A read from a wrong offset therefore shows up as different data.
  std::vector<uint8_t> bytes(300000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
  testsupport::WriteNativeFile(dir.NativeJoin("big.zip"), bytes);
  TAbSpanStream s(dir.Join("big.zip"), 0, mkFixed, runtime::fmOpenRead);
  s.SetIgnoreSpanning(true);
  EXPECT_EQ(s.Size(), 300000);
  uint32_t seed = 7;
  // A fixed-seed linear congruential generator makes every run perform the same sequence of steps.
  // The low eight bits are dropped because they cycle quickly.
  const auto next = [&seed](uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  std::vector<uint8_t> got(200000);
  int64_t position = 0;
  for (int step = 0; step < 400; ++step) {
    // About one step in three seeks, sometimes up to 10000 bytes past the end, so the clamp to
    // 300000 is checked too.
    if (next(3) == 0) {
      position = next(310000);
      ASSERT_EQ(s.Seek(static_cast<int32_t>(position), runtime::soBeginning), std::min<int64_t>(position, 300000));
      position = std::min<int64_t>(position, 300000);
    }
    // Mostly small reads, some larger than the read-ahead.
    const int32_t count = static_cast<int32_t>(next(8) == 0 ? next(200000) : next(100));
    // The read is clipped to what is left: at position 299950, a count of 100 expects 50 bytes.
    const int32_t expected = static_cast<int32_t>(std::min<int64_t>(count, 300000 - position));
    ASSERT_EQ(s.Read(got.data(), count), expected) << "step " << step;
    ASSERT_TRUE(std::equal(got.begin(), got.begin() + expected, bytes.begin() + position)) << "step " << step;
    position += expected;
    // The stream's own position must advance by exactly the bytes returned, or the next comparison
    // would be off.
    ASSERT_EQ(s.Position(), position);
  }
}

// A bare name and a relative path with a backslash must both make the constructor throw
// EAbException with this message rather than open anything.
TEST(SpanStream, CreationNeedsAFullPath) {
  for (const char* name : {"part.zip", "dir\\part.zip"}) {
    try {
      TAbSpanStream s(name, 0, mkFixed, runtime::fmOpenRead);
      FAIL() << name;
    } catch (const EAbException& e) {
      EXPECT_EQ(e.Message(), "Full Path Required");
    }
  }
}

// The next name is the base path up to its first dot, followed by ".z" and the next index as two
// digits: index 0 gives .z01, 9 gives .z10 and 98 gives .z99. At 99 there is no two-digit suffix
// left, so the name is empty.
TEST(SpanStream, NextImageNames) {
  TempDir dir;
  testsupport::WriteNativeFile(dir.NativeJoin("a"), {});
  const std::string base = dir.Join("a");
  TAbSpanStream s(base, 0, mkFixed, runtime::fmOpenRead);
  const std::string stem = base.substr(0, base.find('.'));
  for (auto [index, suffix] : std::vector<std::pair<int, std::string>>{{0, ".z01"}, {8, ".z09"}, {9, ".z10"}, {98, ".z99"}}) {
    s.SetImageIndex(index);
    EXPECT_EQ(s.NextImageName(), stem + suffix);
  }
  s.SetImageIndex(99);
  EXPECT_EQ(s.NextImageName(), "");
}

TEST(SpanStream, WritingSplitsAtTheImageLimitAndNeverSeeks) {
  TempDir dir;
  // The stream is held by pointer so it can be destroyed, closing the last image, before the files
  // are read back.
  auto stream = std::make_unique<TAbSpanStream>(dir.Join("out.zip"), 10, mkFixed, runtime::fmCreate);
  TAbSpanStream& s = *stream;
  EXPECT_EQ(s.Direction(), sdWriting);
  std::vector<int32_t> numbers;
  // While writing, the stream fills in the proposed name before asking; the handler keeps it, so
  // the images become out.z01 and out.z02.
  s.ImageRequest = [&](TAbSpanStream& sender, int32_t number, std::string& name, bool&) {
    numbers.push_back(number);
    EXPECT_EQ(name, sender.NextImageName());
  };
  std::vector<int> progress;
  // Progress is the written share of this total, so writing all 25 of 25 bytes reports 100.
  s.SetTotalExpected(25);
  s.WriteProgress = [&](uint8_t p, bool&) { progress.push_back(p); };
  const std::string data = "abcdefghijklmnopqrstuvwxy";
  // With a 10-byte limit, the 25 bytes fill out.zip and out.z01 with 10 each and leave 5 in
  // out.z02. That takes two requests, numbered 1 and 2.
  EXPECT_EQ(s.Write(data.data(), 25), 25);
  // While writing, a seek does not move; it returns the current position within the last image,
  // which is 5.
  EXPECT_EQ(s.Seek(0, runtime::soBeginning), 5);  // nothing moves while writing
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(progress, (std::vector<int>{100}));
  EXPECT_EQ(s.WrittenOverall(), 25);
  char c = 0;
  EXPECT_EQ(s.Read(&c, 1), 0);
  stream.reset();  // Windows keeps an image being written locked
  const std::string stem = dir.NativeJoin("out");
  EXPECT_EQ(testsupport::ReadNativeFile(stem + ".zip"), bytesOf("abcdefghij"));
  EXPECT_EQ(testsupport::ReadNativeFile(stem + ".z01"), bytesOf("klmnopqrst"));
  EXPECT_EQ(testsupport::ReadNativeFile(stem + ".z02"), bytesOf("uvwxy"));
}

// ---- The archive's requests --------------------------------------------------------------

struct Prompt : ::testing::Test {
  // The hook stands in for the host's OK/Cancel prompt: it records "caption: text" for each
  // question and answers with the fixture's answer. TearDown removes it so no later test reaches
  // this fixture.
  void SetUp() override {
    runtime::SetOkCancelHook([this](const std::string& text, const std::string& caption) {
      asked.push_back(caption + ": " + text);
      return answer;
    });
  }
  void TearDown() override { runtime::SetOkCancelHook(nullptr); }
  std::vector<std::string> asked;
  bool answer = true;
};

// With no events set, each request goes to the host prompt. An OK answer clears abort even though
// it came in true, and a Cancel answer sets it. The test also expects the archive to count as a
// span set afterwards.
TEST_F(Prompt, DiskRequestsAskTheHost) {
  TAbZipArchive archive(testsupport::DataPath("model/case-names.zip"), runtime::fmOpenRead);
  bool abort = true;
  archive.NeedDisk(2, abort);
  EXPECT_FALSE(abort);
  archive.NeedLastDisk(abort);
  answer = false;
  archive.NeedBlankDisk(abort);
  EXPECT_TRUE(abort);
  EXPECT_TRUE(archive.IsSpanSet());
  EXPECT_EQ(asked, (std::vector<std::string>{"Insert floppy: Insert disk number 2 of the spanned disk set",
                                             "Insert floppy: Insert the last disk in the spanned disk set",
                                             "Insert floppy: Insert a blank floppy disk"}));
}

// Once the events are assigned, they decide abort and the host is never asked. The sender is the
// archive, the disk number passes through unchanged, and a blank-disk event that does nothing
// leaves abort false.
TEST_F(Prompt, EventsAnswerInsteadOfTheHost) {
  TAbZipArchive archive(testsupport::DataPath("model/case-names.zip"), runtime::fmOpenRead);
  std::vector<int> disks;
  archive.OnRequestNthDisk = [&](void* sender, uint8_t disk, bool& abort) {
    EXPECT_EQ(sender, &archive);
    EXPECT_FALSE(abort);
    disks.push_back(disk);
    abort = true;
  };
  archive.OnRequestLastDisk = [&](void*, bool& abort) { abort = true; };
  archive.OnBlankDiskNeeded = [&](void*, bool&) {};
  bool abort = false;
  archive.NeedDisk(3, abort);
  EXPECT_TRUE(abort);
  archive.NeedLastDisk(abort);
  EXPECT_TRUE(abort);
  archive.NeedBlankDisk(abort);
  EXPECT_FALSE(abort);
  EXPECT_EQ(disks, (std::vector<int>{3}));
  EXPECT_TRUE(asked.empty());
}

TEST_F(Prompt, ImageRequestOfASingleFileAsksForTheSpanNumber) {
  TempDir dir;
  // The archive is copied to a temporary file so it is opened from its own folder by a full path.
  testsupport::WriteNativeFile(dir.NativeJoin("one.zip"), testsupport::ReadNativeFile(testsupport::NativeDataPath("model/case-names.zip")));
  TAbZipArchive archive(dir.Join("one.zip"), runtime::fmOpenRead);
  // The cast relies on an archive opened by name reading through a TAbSpanStream.
  auto& stream = static_cast<TAbSpanStream&>(*archive.Stream());
  stream.Seek(0, runtime::soEnd);
  answer = false;
  char c;
  // With no OnRequestImage set, reading past the end of a single file asks the host for span 1. A
  // Cancel answer turns into EAbUserAbort.
  EXPECT_THROW(stream.Read(&c, 1), EAbUserAbort);
  EXPECT_EQ(asked, (std::vector<std::string>{"Image file name: Insert span number 1 of the spanned file set"}));

  std::string name = "x";
  bool abort = false;
  archive.OnRequestImage = [&](void*, int32_t number, std::string& imageName, bool&) {
    imageName = "image" + std::to_string(number);
  };
  // Once OnRequestImage is set, NeedImage passes the number on and returns whatever name the event
  // writes.
  archive.NeedImage(stream, 4, name, abort);
  EXPECT_EQ(name, "image4");
}

TEST(ArchiveBase, SpanningNeedsAFormatThatSupportsIt) {
  // Plain overrides only what TAbArchive needs to be constructed. It does nothing about spanning,
  // so it shows how the base class answers an image request.
  struct Plain : TAbArchive {
    using TAbArchive::TAbArchive;
    TAbArchiveItem* NewItem(const std::string&) override { return nullptr; }
    void ExtractEntry(int32_t, const std::string&) override {}
    void ExtractEntryToStream(int32_t, runtime::TStream&) override {}
    void ReadDirectory() override {}
    void WriteArchive() override {}
    void TestEntry(int32_t) override {}
  };
  Plain archive(testsupport::DataPath("model/case-names.zip"), runtime::fmOpenRead);
  auto& stream = static_cast<TAbSpanStream&>(*archive.Stream());
  stream.Seek(0, runtime::soEnd);
  char c;
  try {
    // Reading past the end makes the stream ask the base archive for the next image. The test
    // expects that to throw EAbSpanningNotSupported with code 36.
    stream.Read(&c, 1);
    FAIL();
  } catch (const EAbSpanningNotSupported& e) {
    EXPECT_EQ(e.ErrorCode, 36);
  }
}

}  // namespace
