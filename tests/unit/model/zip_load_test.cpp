// Loading ZIP directories: archives made by other tools against an independent
// reader's view of them (tests/data/model/central.tsv), end-record search cases,
// split and numbered sets, and damaged input that must fail with the engine's
// errors and nothing worse.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "AbSpanSt.h"
#include "AbZipTyp.h"
#include "test_support.h"
#include "zip_builder.h"

namespace {

using testsupport::DataPath;
using testsupport::NativeDataPath;
using testsupport::ReadNativeFile;

// A CentralRow is one line of central.tsv for one entry: its name, start disk, header offset,
// sizes, CRC, attributes, flags, method, date and time.
struct CentralRow {
  std::string Name;
  int Disk;
  int64_t Offset, Packed, Unpacked;
  uint32_t Crc, Attributes;
  unsigned Flags, Method, Date, Time;
};

// The first column is the archive's file name, and it keys the map; rows stay in file order, which
// is the order of the items. CRC, attributes and flags are read as hex, and method, date and time
// as decimal. Any line without exactly 12 cells is skipped.
std::map<std::string, std::vector<CentralRow>> readManifest() {
  std::ifstream in(NativeDataPath("model/central.tsv"), std::ios::binary);
  std::map<std::string, std::vector<CentralRow>> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream split(line);
    std::string cell;
    while (std::getline(split, cell, '\t')) f.push_back(cell);
    if (f.size() != 12) continue;
    rows[f[0]].push_back(CentralRow{f[1], std::stoi(f[2]), std::stoll(f[3]), std::stoll(f[4]), std::stoll(f[5]),
                                    static_cast<uint32_t>(std::stoul(f[6], nullptr, 16)),
                                    static_cast<uint32_t>(std::stoul(f[7], nullptr, 16)),
                                    static_cast<unsigned>(std::stoul(f[8], nullptr, 16)),
                                    static_cast<unsigned>(std::stoul(f[9])), static_cast<unsigned>(std::stoul(f[10])),
                                    static_cast<unsigned>(std::stoul(f[11]))});
  }
  return rows;
}

// Opens the archive read-only without blocking other readers and loads its directory. Any load
// error reaches the calling test.
std::unique_ptr<TAbZipArchive> loadFile(const std::string& windowsPath) {
  auto archive = std::make_unique<TAbZipArchive>(windowsPath, runtime::fmOpenRead | runtime::fmShareDenyNone);
  archive->LoadDirectory();
  return archive;
}

// A memory archive named after a file that does not exist, so no further image of
// a set can ever be found.
struct MemoryArchive {
  // Stream is declared before Archive, so it is built before the archive that takes its address
  // and destroyed after it.
  explicit MemoryArchive(std::vector<uint8_t> bytes)
      : Stream(std::move(bytes)), Archive(&Stream, "Z:\\nonexistent-folder\\memory.zip") {}
  runtime::TMemoryStream Stream;
  TAbZipArchive Archive;
};

// ---- Archives made by other tools -------------------------------------------------------

class ZipLoadInterop : public ::testing::TestWithParam<std::string> {};

// Items are compared with the rows in the same order. An archive with no rows in the manifest must
// load with no items at all.
TEST_P(ZipLoadInterop, ItemsMatchAnIndependentReader) {
  const auto manifest = readManifest();
  const std::string name = GetParam();
  const auto expected = manifest.count(name) ? manifest.at(name) : std::vector<CentralRow>{};
  auto archive = loadFile(DataPath("model/" + name));
  ASSERT_EQ(archive->ItemCount(), static_cast<int32_t>(expected.size()));
  EXPECT_EQ(archive->State(), stIdle);
  EXPECT_FALSE(archive->Modified());
  for (int32_t i = 0; i < archive->ItemCount(); ++i) {
    const TAbZipItem& item = *archive->Item(i);
    const CentralRow& row = expected[static_cast<size_t>(i)];
    SCOPED_TRACE(name + ": " + row.Name);
    EXPECT_EQ(item.StoredName(), row.Name);
    EXPECT_EQ(item.StartDisk(), row.Disk);
    EXPECT_EQ(item.HeaderOffset(), row.Offset);
    EXPECT_EQ(item.PackedSize(), row.Packed);
    EXPECT_EQ(item.UnpackedSize(), row.Unpacked);
    EXPECT_EQ(item.Crc(), row.Crc);
    EXPECT_EQ(item.HostAttributes(), row.Attributes);
    EXPECT_EQ(item.BitFlags(), row.Flags);
    EXPECT_EQ(item.MethodCode(), row.Method);
    EXPECT_EQ(item.ModDate(), row.Date);
    EXPECT_EQ(item.ModTime(), row.Time);
    // Encrypted must follow bit 0 of the stored flags.
    EXPECT_EQ(item.Encrypted(), (row.Flags & 1) != 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ZipLoadInterop,
                         ::testing::Values("infozip-l6.zip", "infozip-comment-100.zip", "7z-zipcrypto-stdout.zip",
                                           "sfx-mz-stub.exe", "crafted-backslash-names.zip", "case-names.zip",
                                           "traversal-dotdot.zip", "empty-archive.zip", "split64k.zip"),
                         [](const auto& testInfo) {
                           // Test parameter names may only hold letters, digits and underscores,
                           // so "infozip-l6.zip" becomes "infozip_l6_zip".
                           std::string n = testInfo.param;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// In split64k.zip the end record is on disk 3 but the directory starts on disk 2. Loading must
// read across that boundary and leave the last disk open.
TEST(ZipLoad, SplitSetWhoseDirectoryStartsOnAnEarlierSegment) {
  auto archive = loadFile(DataPath("model/split64k.zip"));
  EXPECT_TRUE(archive->IsSpanSet());
  EXPECT_FALSE(archive->NumberedImages());
  EXPECT_EQ(archive->EndRecord().DiskNumber, 3);
  EXPECT_EQ(archive->EndRecord().StartDiskNumber, 2);
  EXPECT_EQ(archive->DiskIndex(), 3);
  EXPECT_EQ(archive->ItemCount(), 152);
}

TEST(ZipLoad, NumberedSetFoundFromItsFirstImage) {
  // The same segments named the other way round: the first disk keeps the archive's
  // name and NAME.Z01 ... follow; the last one holds the end record.
  testsupport::TempDir dir;
  // Each segment is copied under the name one place along: split64k.z01 becomes set.zip, and so
  // on, up to split64k.zip becoming set.z03.
  const char* parts[] = {"split64k.z01", "split64k.z02", "split64k.z03", "split64k.zip"};
  const char* names[] = {"set.zip", "set.z01", "set.z02", "set.z03"};
  for (int i = 0; i < 4; ++i)
    testsupport::WriteNativeFile(dir.NativeJoin(names[i]), ReadNativeFile(NativeDataPath(std::string("model/") + parts[i])));
  auto archive = loadFile(dir.Join("set.zip"));
  EXPECT_TRUE(archive->NumberedImages());
  EXPECT_TRUE(archive->IsSpanSet());
  ASSERT_EQ(archive->ItemCount(), 152);
  const auto expected = readManifest().at("split64k.zip");
  for (int32_t i = 0; i < 152; ++i) {
    EXPECT_EQ(archive->Item(i)->StoredName(), expected[static_cast<size_t>(i)].Name);
    EXPECT_EQ(archive->Item(i)->HeaderOffset(), expected[static_cast<size_t>(i)].Offset);
  }
}

TEST(ZipLoad, SelfExtractingStubIsMeasured) {
  auto archive = loadFile(DataPath("model/sfx-mz-stub.exe"));
  EXPECT_TRUE(archive->HasStub());
  EXPECT_EQ(archive->StubLength(), 8192);
}

// The zip's offsets count from its own first byte, but the zip sits after 4096 filler bytes that
// start with "MZ". Its stored directory offset therefore points into the filler, and the load must
// fail rather than guess.
TEST(ZipLoad, StubWhoseOffsetsCountFromTheZipDataFails) {
  const auto zip = modeltest::BuildZip({{"a.txt", "alpha"}, {"b.txt", "beta"}});
  std::vector<uint8_t> bytes(4096 + zip.size(), 0x90);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  std::copy(zip.begin(), zip.end(), bytes.begin() + 4096);
  MemoryArchive m(bytes);
  EXPECT_THROW(m.Archive.LoadDirectory(), EAbZipInvalid);
}

// Lookup by name ignores case: every spelling, including one stored by no item, finds index 2.
TEST(ZipLoad, NamesThatDifferOnlyInCaseAreAllListed) {
  auto archive = loadFile(DataPath("model/case-names.zip"));
  ASSERT_EQ(archive->ItemCount(), 3);
  for (const char* name : {"Readme.txt", "README.TXT", "readme.txt", "rEaDmE.TxT"})
    EXPECT_EQ(archive->ItemList().IndexOfName(name), 2) << name;
}

TEST(ZipLoad, ThousandsOfEntries) {
  std::vector<modeltest::Entry> entries;
  // Twelve different names, each stored 5000 times, give 5000 names that are all distinct, and
  // every one must map back to its own index.
  for (int i = 0; i < 5000; ++i) entries.push_back({"dir" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".txt", ""});
  MemoryArchive m(modeltest::BuildZip(entries));
  int progressCalls = 0;
  uint8_t lastProgress = 0;
  m.Archive.OnArchiveProgress = [&](void*, uint8_t p, bool&) {
    ++progressCalls;
    lastProgress = p;
  };
  m.Archive.LoadDirectory();
  ASSERT_EQ(m.Archive.ItemCount(), 5000);
  // Progress fires once per entry plus once more, ending at 100.
  EXPECT_EQ(progressCalls, 5001);
  EXPECT_EQ(lastProgress, 100);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(m.Archive.ItemList().IndexOfName(entries[static_cast<size_t>(i)].Name), i);
}

// A directory far larger than what is read ahead at once, loaded from a file by name
// and from a plain file stream: every record, also those cut by a piece boundary,
// reads as it does from memory.
TEST(ZipLoad, LargeDirectoryFromAFileReadsAsFromMemory) {
  std::vector<modeltest::Entry> entries;
  // Multiplying by 7919 makes the names differ in length. Records then end at scattered offsets,
  // and some are cut by the read-ahead pieces.
  for (int i = 0; i < 3000; ++i) entries.push_back({"folder/entry-" + std::to_string(i * 7919) + ".dat", ""});
  const std::vector<uint8_t> bytes = modeltest::BuildZip(entries);
  testsupport::TempDir dir;
  testsupport::WriteNativeFile(dir.NativeJoin("many.zip"), bytes);
  // The memory load is the reference that the file-based loads are compared with.
  MemoryArchive expected(bytes);
  expected.Archive.LoadDirectory();
  ASSERT_EQ(expected.Archive.ItemCount(), 3000);

  const auto expectSame = [&](TAbZipArchive& archive) {
    ASSERT_EQ(archive.ItemCount(), 3000);
    for (int32_t i = 0; i < 3000; ++i) {
      ASSERT_EQ(archive.Item(i)->StoredName(), entries[static_cast<size_t>(i)].Name);
      ASSERT_EQ(archive.Item(i)->HeaderOffset(), expected.Archive.Item(i)->HeaderOffset());
      ASSERT_EQ(archive.Item(i)->Crc(), expected.Archive.Item(i)->Crc());
    }
  };
  auto byName = loadFile(dir.Join("many.zip"));
  expectSame(*byName);
  runtime::TFileStream file(dir.Join("many.zip"), runtime::fmOpenRead | runtime::fmShareDenyNone);
  // The second load reads through a stream it is given instead of opening the file by name.
  TAbZipArchive fromStream(&file, dir.Join("many.zip"));
  fromStream.LoadDirectory();
  expectSame(fromStream);
}

// A zero-byte file is not an error: it loads with no items and the archive stays idle.
TEST(ZipLoad, EmptyStreamHasNoItemsAndNoError) {
  auto archive = loadFile(DataPath("model/empty-file.zip"));
  EXPECT_EQ(archive->ItemCount(), 0);
  EXPECT_EQ(archive->State(), stIdle);
}

TEST(ZipLoad, AbortWhileReadingInvalidatesTheArchive) {
  MemoryArchive m(modeltest::BuildZip({{"a", "1"}, {"b", "2"}, {"c", "3"}}));
  int calls = 0;
  // Abort is set on the second progress call, after two items have already been added.
  m.Archive.OnArchiveProgress = [&](void*, uint8_t, bool& abort) { abort = ++calls == 2; };
  EXPECT_THROW(m.Archive.LoadDirectory(), EAbUserAbort);
  EXPECT_EQ(m.Archive.State(), stInvalid);
  // Items read before the abort stay in the list, but the invalid state makes later operations
  // such as extraction throw EAbNoArchive.
  EXPECT_EQ(m.Archive.ItemCount(), 2);
  EXPECT_THROW(m.Archive.ExtractMatching("*.*"), EAbNoArchive);
}

TEST(ZipLoad, LoadFiresOnLoadAlsoWhenItFails) {
  // 100 bytes of 'x' hold no end record, so the load fails. OnLoad must still fire exactly once.
  MemoryArchive m(std::vector<uint8_t>(100, 'x'));
  int loads = 0;
  m.Archive.OnLoad = [&](void*) { ++loads; };
  EXPECT_THROW(m.Archive.LoadDirectory(), EAbZipInvalid);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(m.Archive.State(), stInvalid);
}

// ---- Finding the end record -----------------------------------------------------------------

struct EndRecordCase {
  const char* Label;
  size_t CommentLength;
  size_t TrailerLength;
};

class ZipLoadEndRecord : public ::testing::TestWithParam<EndRecordCase> {};

TEST_P(ZipLoadEndRecord, FoundWhereverItLies) {
  modeltest::BuildOptions options;
  options.Comment.assign(GetParam().CommentLength, 'c');
  options.Trailer.assign(GetParam().TrailerLength, 't');
  const auto bytes = modeltest::BuildZip({{"a.txt", "alpha"}, {"b/c.txt", "gamma"}}, options);
  MemoryArchive m(bytes);
  // The end record takes 22 bytes, followed by the comment and the trailer. With a 100-byte
  // comment and no trailer it starts 122 bytes before the end.
  const int32_t expected = static_cast<int32_t>(bytes.size() - 22 - GetParam().CommentLength - GetParam().TrailerLength);
  EXPECT_EQ(TAbZipArchive::FindEndRecord(m.Stream), expected);
  // The search leaves the stream at the record it found. Position is reset before loading so the
  // load starts from the beginning.
  EXPECT_EQ(m.Stream.Position(), expected);
  m.Stream.SetPosition(0);
  m.Archive.LoadDirectory();
  EXPECT_EQ(m.Archive.ItemCount(), 2);
  EXPECT_EQ(m.Archive.EndRecord().ZipfileCommentLength, GetParam().CommentLength);
}

INSTANTIATE_TEST_SUITE_P(Table, ZipLoadEndRecord,
                         ::testing::Values(EndRecordCase{"NoComment", 0, 0}, EndRecordCase{"Comment100", 100, 0},
                                           // 491 to 507: just before the first window's start
                                           EndRecordCase{"Comment491", 491, 0}, EndRecordCase{"Comment500", 500, 0},
                                           EndRecordCase{"Comment507", 507, 0}, EndRecordCase{"Comment5000", 5000, 0},
                                           EndRecordCase{"Comment65000", 65000, 0},
                                           EndRecordCase{"Comment65535", 65535, 0},
                                           EndRecordCase{"TrailingBytes", 0, 300},
                                           EndRecordCase{"CommentAndTrailer", 40, 1000},
                                           EndRecordCase{"FarBeforeTheEnd", 10, 200000}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Label); });

TEST(ZipLoad, FakeEndRecordInTheCommentIsPassedOver) {
  // The comment ends with an end-record signature whose comment length runs past
  // the end of the stream: the real record below it in the same window is found.
  modeltest::BuildOptions options;
  options.Comment = std::string("note") + std::string("PK\x05\x06", 4) + std::string(16, '\0') + "\xff\x00";
  options.Comment.resize(options.Comment.size());
  const auto bytes = modeltest::BuildZip({{"a.txt", "alpha"}}, options);
  MemoryArchive m(bytes);
  m.Archive.LoadDirectory();
  EXPECT_EQ(m.Archive.ItemCount(), 1);
}

// The stream starts with "PK" but has nothing else, so the search must scan back across all 300000
// bytes, return -1 and restore the position it was given.
TEST(ZipLoad, SearchReachesTheStartOfALongStreamAndGivesUp) {
  std::vector<uint8_t> bytes(300000, 0);
  bytes[0] = 'P';
  bytes[1] = 'K';
  runtime::TMemoryStream stream(bytes);
  stream.SetPosition(1234);
  EXPECT_EQ(TAbZipArchive::FindEndRecord(stream), -1);
  EXPECT_EQ(stream.Position(), 1234);
  // A record at the very start is still found.
  const auto empty = modeltest::BuildZip({});
  std::copy(empty.begin(), empty.end(), bytes.begin());
  // Bytes 20 and 21 of the end record are its comment length; setting them to 0xFFFF claims a
  // 65535-byte comment.
  bytes[20] = 0xFF;  // a comment that fits only far back
  bytes[21] = 0xFF;
  runtime::TMemoryStream withRecord(bytes);
  // A record at offset 0 must be found even when the search has to reach the very first byte.
  EXPECT_EQ(TAbZipArchive::FindEndRecord(withRecord), 0);
}

TEST(ZipLoad, SpanStreamStaysInIgnoreSpanningModeAfterASuccessfulSearch) {
  TAbSpanStream stream(DataPath("model/infozip-comment-100.zip"), 0, mkFixed, runtime::fmOpenRead);
  EXPECT_FALSE(stream.IgnoreSpanning());
  // The file is 46471 bytes with a 100-byte comment, so the record sits at 46349. Finding it
  // switches the stream to ignore spanning.
  EXPECT_EQ(TAbZipArchive::FindEndRecord(stream), 46471 - 22 - 100);
  EXPECT_TRUE(stream.IgnoreSpanning());
}

// ---- Probes ---------------------------------------------------------------------------------

struct ProbeCase {
  const char* File;
  int Zip;
  int SelfExtracting;
};

class ZipProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ZipProbe, KindAndUnchangedPosition) {
  TAbSpanStream stream(DataPath(std::string("model/") + GetParam().File), 0, mkFixed, runtime::fmOpenRead);
  // Starting at 3 instead of 0 shows that the probes restore the caller's position, not just
  // rewind. Files of 3 bytes or fewer start at 0.
  const int32_t start = stream.Size() > 3 ? 3 : 0;
  stream.SetPosition(start);
  EXPECT_EQ(TAbZipArchive::ProbeZip(stream), GetParam().Zip);
  EXPECT_EQ(stream.Position(), start);
  EXPECT_EQ(TAbZipArchive::ProbeSelfExtracting(stream), GetParam().SelfExtracting);
  EXPECT_EQ(stream.Position(), start);
}

INSTANTIATE_TEST_SUITE_P(Table, ZipProbe,
                         ::testing::Values(ProbeCase{"infozip-l6.zip", 1, 0}, ProbeCase{"sfx-mz-stub.exe", 1, 3},
                                           ProbeCase{"split64k.z01", 2, 0}, ProbeCase{"split64k.zip", 1, 0},
                                           ProbeCase{"empty-archive.zip", 1, 0}, ProbeCase{"empty-file.zip", 0, 0},
                                           ProbeCase{"trunc-in-central-dir.zip", 0, 0},
                                           ProbeCase{"central.tsv", 0, 0}));

// ---- Damaged archives -------------------------------------------------------------------------

struct DamagedCase {
  const char* File;
  int32_t Code;  // the EAbException code the load ends with
  TAbArchiveState State;
};

class ZipLoadDamaged : public ::testing::TestWithParam<DamagedCase> {};

// Only EAbException is caught; any other exception escapes and fails the test.
TEST_P(ZipLoadDamaged, FailsWithTheEnginesError) {
  TAbZipArchive archive(DataPath(std::string("model/") + GetParam().File), runtime::fmOpenRead);
  try {
    archive.LoadDirectory();
    FAIL() << "loaded";
  } catch (const EAbException& e) {
    EXPECT_EQ(e.ErrorCode, GetParam().Code) << e.Message();
  }
  EXPECT_EQ(archive.State(), GetParam().State);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZipLoadDamaged,
    ::testing::Values(
        // Starts with "PK" but has no end record: looked for as a numbered set.
        DamagedCase{"trunc-in-central-dir.zip", AbFileNotFound, stIdle},
        DamagedCase{"cd-offset-into-data.zip", AbErrZipInvalid, stIdle},
        // The classic end record's directory offset is 0xFFFFFFFF.
        DamagedCase{"zip64-forced.zip", AbErrZipInvalid, stIdle},
        DamagedCase{"central.tsv", AbErrZipInvalid, stInvalid}));

// OpenVolume(1) throws EAbFileNotFound, but the directory and segment 0 remain usable.
TEST(ZipLoad, MissingMiddleSegmentFailsOnlyWhereItIsNeeded) {
  // The directory lies on the last segment; the first entry starts on the first
  // segment and runs on into the missing second one.
  auto archive = loadFile(DataPath("model/missing-part.zip"));
  ASSERT_EQ(archive->ItemCount(), 2);
  EXPECT_TRUE(archive->IsSpanSet());
  EXPECT_THROW(archive->OpenVolume(1), EAbFileNotFound);
  archive->OpenVolume(0);
  EXPECT_EQ(archive->DiskIndex(), 0);
  runtime::TStream& stream = *archive->Stream();
  // Positioning at the first item's header on segment 0 and reading it shows that the directory's
  // offsets match that segment.
  stream.SetPosition(archive->Item(0)->HeaderOffset());
  TAbZipLocalFileHeader local;
  local.ReadFrom(stream);
  EXPECT_EQ(std::string(local.FileName().begin(), local.FileName().end()), "mixed-400k.bin");
  stream.Seek(0, runtime::soEnd);
  uint8_t byte = 0;
  try {
    // This read moves on to the next segment, so the missing file is hit only here, and the error
    // message must name missing-part.z02.
    stream.Read(&byte, 1);
    ADD_FAILURE() << "read past the first segment";
  } catch (const runtime::Exception& e) {
    EXPECT_NE(e.Message().find("missing-part.z02"), std::string::npos) << e.Message();
  }
}

// Every prefix of a real archive, and every single-byte change of its directory:
// each loads or fails with an EAbException, never anything else.
void expectLoadsOrFailsCleanly(const std::vector<uint8_t>& bytes, const std::string& label) {
  // After loading, each item's name and extra data are read too, so length fields that point
  // outside the data are exercised. EAbException counts as a clean failure, another std::exception
  // as a test failure, and anything else escapes the test.
  MemoryArchive m(bytes);
  try {
    m.Archive.LoadDirectory();
    for (int32_t i = 0; i < m.Archive.ItemCount(); ++i) {
      (void)m.Archive.Item(i)->StoredName();
      (void)m.Archive.Item(i)->ExtraData();
    }
  } catch (const EAbException&) {
  } catch (const std::exception& e) {
    ADD_FAILURE() << label << ": " << e.what();
  }
}

// Every length from 0 bytes up to one byte short of the whole file is loaded, for each of three
// archives.
TEST(ZipLoadDamage, EveryTruncationFailsCleanly) {
  for (const char* file : {"crafted-backslash-names.zip", "split64k.zip", "case-names.zip"}) {
    const auto bytes = ReadNativeFile(NativeDataPath(std::string("model/") + file));
    for (size_t cut = 0; cut < bytes.size(); ++cut)
      expectLoadsOrFailsCleanly(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)),
                                std::string(file) + " cut at " + std::to_string(cut));
  }
}

// The unchanged file is loaded first to find where its directory starts. Every byte from there to
// the end, covering the directory, the end record and any comment, is then flipped completely, in
// its top bit and in its low bit.
TEST(ZipLoadDamage, EveryDirectoryByteChangeFailsCleanly) {
  const auto bytes = ReadNativeFile(NativeDataPath("model/crafted-backslash-names.zip"));
  MemoryArchive probe(bytes);
  probe.Archive.LoadDirectory();
  const size_t directory = probe.Archive.EndRecord().DirectoryOffset;
  for (size_t at = directory; at < bytes.size(); ++at) {
    for (uint8_t mask : {uint8_t{0xFF}, uint8_t{0x80}, uint8_t{0x01}}) {
      auto changed = bytes;
      changed[at] ^= mask;
      expectLoadsOrFailsCleanly(changed, "byte " + std::to_string(at));
    }
  }
}

}  // namespace
