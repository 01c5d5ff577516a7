// The item extraction driver under the unzipper component: password retries, the
// encryption check value, CRC comparison, the event order of a walk, aborts from item
// and archive progress, the version limit, and the discard stream of testing.
#include <gtest/gtest.h>

#include <map>

#ifndef _WIN32
#include <csignal>

#include <sys/resource.h>
#endif

#include "AbUnzPrc.h"
#include "AbUnzper.h"
#include "runtime/file_system.h"
#include "test_support.h"
#include "zip_builder.h"

namespace {

using ziptest::Entry;

// What the failure handler saw for one item. A later failure of the same item replaces the earlier
// one in the map.
struct Failure {
  TAbErrorClass ErrorClass;
  int32_t ErrorCode;
};

// One archive in a scratch folder, opened by a component that extracts into "out".
class Unzip {
public:
  // The output folder is created before it becomes the base directory, since opening with a
  // missing base directory raises. Each item failure is both stored by name and logged as an
  // event, so tests can check it in order alongside the other handlers.
  explicit Unzip(const std::vector<Entry>& entries) {
    const std::vector<uint8_t> bytes = ziptest::BuildZip(entries);
    testsupport::WriteNativeFile(FDir.NativeJoin("test.zip"), bytes);
    runtime::fs::CreateDir(Out());
    U.SetBaseDirectory(Out());
    U.OnProcessItemFailure = [this](void*, TAbArchiveItem* item, TAbProcessType, TAbErrorClass errorClass,
                                    int32_t errorCode) {
      Failures[item->StoredName()] = {errorClass, errorCode};
      Events.push_back("failure " + item->StoredName() + " " + std::to_string(errorCode));
    };
  }
  std::string ArchivePath() const { return FDir.Join("test.zip"); }
  std::string Out() const { return FDir.Join("out"); }
  // Output paths are built in the component's backslash form. Tests convert them with NativePath
  // before reading through the host.
  std::string OutFile(const std::string& name) const { return Out() + "\\" + name; }
  void Open() { U.OpenArchiveFile(ArchivePath()); }
  // The password host: answers with the given list, repeating its last answer.
  void Answer(std::vector<std::string> answers) {
    // The answers are captured by value, so they outlive this call. The index clamps at the last
    // answer: with {"wrong", "right"}, request 0 gets "wrong" and every later request gets
    // "right". At least one answer is needed.
    U.OnNeedPassword = [this, answers](void*, std::string& newPassword) {
      newPassword = answers[std::min(Requests, answers.size() - 1)];
      ++Requests;
    };
  }
  // Runs the walk; an error that ends it is kept as its message.
  void Extract() {
    // With a failure handler set, item errors go to that handler. Only an error that ends the
    // whole walk lands here, so an empty WalkError means the walk finished.
    try {
      U.ExtractMatching("*.*");
    } catch (const std::exception& e) {
      WalkError = e.what();
    }
  }

  TAbUnZipper U;
  std::map<std::string, Failure> Failures;
  std::vector<std::string> Events;
  // Counts OnNeedPassword calls and also serves as the index into the answer list.
  size_t Requests = 0;
  std::string WalkError;

private:
  testsupport::TempDir FDir;
};

// ---- Password retries --------------------------------------------------------------

struct PasswordCase {
  const char* Name;
  // Zip method code: 0 for stored, 8 for deflated.
  uint8_t Method;
  const char* Password;
  std::vector<std::string> Answers;
  // The expected number of OnNeedPassword calls; Code then gives the expected error, or 0 for
  // success.
  size_t Requests;
  int32_t Code;  // 0: extracted
};

void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.Name; }

class DriverPassword : public testing::TestWithParam<PasswordCase> {};

// Every case encrypts the item with "right" and starts from Password. A failure must leave no
// output file. The archive ends in stInvalid only after a user abort and otherwise returns to
// stIdle.
TEST_P(DriverPassword, RetriesAsDesigned) {
  const PasswordCase& c = GetParam();
  Entry e{.Name = "secret.txt", .Data = ziptest::Pattern(3000), .Method = c.Method, .Password = "right"};
  Unzip unzip({e});
  unzip.U.SetPassword(c.Password);
  unzip.Answer(c.Answers);
  unzip.Open();
  unzip.Extract();
  EXPECT_EQ(unzip.Requests, c.Requests);
  if (c.Code == 0) {
    EXPECT_TRUE(unzip.Failures.empty());
    EXPECT_EQ(testsupport::ReadNativeFile(runtime::fs::NativePath(unzip.OutFile("secret.txt"))), e.Data);
  } else {
    ASSERT_EQ(unzip.Failures.count("secret.txt"), 1u);
    EXPECT_EQ(unzip.Failures["secret.txt"].ErrorClass, ecArchive);
    EXPECT_EQ(unzip.Failures["secret.txt"].ErrorCode, c.Code);
    EXPECT_FALSE(runtime::fs::FileExists(unzip.OutFile("secret.txt")));
  }
  EXPECT_EQ(unzip.U.Archive()->State(), c.Code == AbUserAbort ? stInvalid : stIdle);
}

// With no password set, an empty answer ends as an invalid password after one request. With a
// wrong password set, the same empty answer counts as a user abort. A right password from the
// start asks nothing, so the answer "never" is never used.
INSTANTIATE_TEST_SUITE_P(
    Driver, DriverPassword,
    testing::Values(
        // A stored item checks the header PasswordRetries + 1 times, asking after each failure but the last.
        PasswordCase{"StoredSameWrongAnswer", 0, "wrong", {"wrong"}, 3, AbInvalidPassword},
        // A deflated item makes PasswordRetries attempts and asks after every failure.
        PasswordCase{"DeflatedSameWrongAnswer", 8, "wrong", {"wrong"}, 3, AbInvalidPassword},
        PasswordCase{"StoredNoPasswordEmptyAnswer", 0, "", {""}, 1, AbInvalidPassword},
        PasswordCase{"DeflatedNoPasswordEmptyAnswer", 8, "", {""}, 1, AbInvalidPassword},
        PasswordCase{"StoredEmptyAnswerAborts", 0, "wrong", {""}, 1, AbUserAbort},
        PasswordCase{"DeflatedEmptyAnswerAborts", 8, "wrong", {""}, 1, AbUserAbort},
        PasswordCase{"StoredRightOnSecondRequest", 0, "wrong", {"wrong", "right"}, 2, 0},
        PasswordCase{"DeflatedRightOnSecondRequest", 8, "wrong", {"wrong", "right"}, 2, 0},
        PasswordCase{"DeflatedAskedFirst", 8, "", {"right"}, 1, 0},
        PasswordCase{"StoredRightFromTheStart", 0, "right", {"never"}, 0, 0}),
    [](const testing::TestParamInfo<PasswordCase>& param) { return std::string(param.param.Name); });

// The entry of a prepared archive is tried with the same wrong password each time. Three requests
// follow, then AbInvalidPassword, and nothing is written. Only the named entry is processed.
TEST(DriverPassword, LegacyDecoderAsksAfterEachOfItsAttempts) {
  testsupport::TempDir dir;
  TAbUnZipper unzipper;
  unzipper.SetBaseDirectory(dir.Path());
  unzipper.SetPassword("wrong");
  size_t requests = 0;
  unzipper.OnNeedPassword = [&requests](void*, std::string& newPassword) {
    newPassword = "wrong";
    ++requests;
  };
  std::map<std::string, int32_t> failures;
  unzipper.OnProcessItemFailure = [&failures](void*, TAbArchiveItem* item, TAbProcessType, TAbErrorClass,
                                              int32_t code) { failures[item->StoredName()] = code; };
  unzipper.OpenArchiveFile(runtime::fs::ExpandFileName(testsupport::DataPath("interop\\legacy\\hw_encrypted_basic.zip")));
  unzipper.ExtractMatching("log_repeats.txt");
  EXPECT_EQ(requests, 3u);
  EXPECT_EQ(failures["log_repeats.txt"], AbInvalidPassword);
  EXPECT_FALSE(runtime::fs::FileExists(dir.Join("log_repeats.txt")));
}

// ---- Check value -------------------------------------------------------------------

struct CheckCase {
  const char* Name;
  // Sets bit 3 of the entry flags, which marks a data descriptor.
  bool DataDescriptor;
  // Chooses whether the encryption header's check byte is written from the time or from the CRC.
  ziptest::CheckSource Source;
  bool Extracts;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.Name; }

class DriverCheckValue : public testing::TestWithParam<CheckCase> {};

// With bit 3 set, the check byte must match the time's high byte; without it, it must match the
// CRC's top byte. A check byte taken from the other source makes even the right password fail as
// AbInvalidPassword, for stored and deflated items alike.
TEST_P(DriverCheckValue, ComesFromTheTimeWhenBit3IsSet) {
  const CheckCase& c = GetParam();
  for (const uint8_t method : {uint8_t{0}, uint8_t{8}}) {
    // The time's high byte (0x52) and the CRC's top byte differ for this content.
    Entry e{.Name = "x.bin", .Data = ziptest::Pattern(500, 7), .Method = method, .Password = "pw",
            .DataDescriptor = c.DataDescriptor, .Check = c.Source};
    // If the two bytes were equal, every case would pass whichever source the driver used, so such
    // content is refused.
    ASSERT_NE(static_cast<uint8_t>(e.Time >> 8), static_cast<uint8_t>(ziptest::crcOf(e.Data) >> 24));
    Unzip unzip({e});
    unzip.U.SetPassword("pw");
    unzip.Answer({"pw"});
    unzip.Open();
    unzip.Extract();
    // The method is printed so a failure shows which of the two passes broke.
    EXPECT_EQ(unzip.Failures.empty(), c.Extracts) << int(method);
    if (!c.Extracts) {
      EXPECT_EQ(unzip.Failures["x.bin"].ErrorCode, AbInvalidPassword);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Driver, DriverCheckValue,
                         testing::Values(CheckCase{"Bit3TimeByte", true, ziptest::CheckSource::Time, true},
                                         CheckCase{"Bit3CrcByte", true, ziptest::CheckSource::Crc, false},
                                         CheckCase{"NoBit3CrcByte", false, ziptest::CheckSource::Crc, true},
                                         CheckCase{"NoBit3TimeByte", false, ziptest::CheckSource::Time, false}),
                         [](const testing::TestParamInfo<CheckCase>& param) { return std::string(param.param.Name); });

// ---- CRC ---------------------------------------------------------------------------

TEST(DriverCrc, MismatchGoesToTheFailureHandlerAndTheBytesStay) {
  for (const uint8_t method : {uint8_t{0}, uint8_t{8}}) {
    // CrcXor 0x00010000 flips one bit of the recorded CRC. The mismatch is reported as an
    // archive-class failure, yet the written bytes stay on disk. The next item is still extracted,
    // and the walk ends without error.
    Entry e{.Name = "bad.bin", .Data = ziptest::Pattern(2000), .Method = method, .CrcXor = 0x00010000};
    Unzip unzip({e, Entry{.Name = "after.txt", .Data = {'o', 'k'}}});
    unzip.Open();
    unzip.Extract();
    EXPECT_EQ(unzip.Failures["bad.bin"].ErrorClass, ecArchive);
    EXPECT_EQ(unzip.Failures["bad.bin"].ErrorCode, AbZipBadCRC);
    EXPECT_EQ(testsupport::ReadNativeFile(runtime::fs::NativePath(unzip.OutFile("bad.bin"))), e.Data);
    EXPECT_TRUE(runtime::fs::FileExists(unzip.OutFile("after.txt")));
    EXPECT_EQ(unzip.WalkError, "");
  }
}

// Called directly, with no component handler, a bad CRC raises EAbZipBadCRC after all 100 bytes
// have reached the stream. A null stream raises EAbBadStream.
TEST(DriverCrc, MismatchWithoutAHandlerRaises) {
  const std::vector<uint8_t> bytes =
      ziptest::BuildZip({Entry{.Name = "bad.bin", .Data = ziptest::Pattern(100), .CrcXor = 1}});
  runtime::TReadOnlyMemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
  TAbZipArchive archive(&stream, "Z:\\memory.zip");
  archive.LoadDirectory();
  runtime::TMemoryStream out;
  EXPECT_THROW(ExtractZipItemToStream(archive, *archive.Item(0), &out), EAbZipBadCRC);
  EXPECT_EQ(out.Size(), 100);
  EXPECT_THROW(ExtractZipItemToStream(archive, *archive.Item(0), nullptr), EAbBadStream);
}

// ---- Output files ------------------------------------------------------------------

#ifndef _WIN32
// A file the system refuses to grow (here a file size limit, as a full disk would):
// whether the refusal comes while the decoder still writes or only with the last bytes
// the driver held back, the item fails, its partial file goes, and the walk goes on.
TEST(DriverFile, AWriteTheSystemRefusesFailsTheItem) {
  // Both items exceed the 10000-byte file-size limit set below, while after.txt fits within it.
  const Entry stored{.Name = "stored.bin", .Data = ziptest::Pattern(20000)};
  const Entry deflated{.Name = "deflated.bin", .Data = ziptest::Pattern(300000, 7), .Method = 8};
  for (const Entry& big : {stored, deflated}) {
    SCOPED_TRACE(big.Name);
    Unzip unzip({big, Entry{.Name = "after.txt", .Data = {'o', 'k'}}});
    unzip.Open();
    // Only the soft limit is lowered, so restoring the old value needs no privilege.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 10000;
    // SIGXFSZ is ignored before the limit takes effect. Under its default action the process would
    // be killed. Ignored, it makes the write fail instead, which the driver can report as an item
    // failure.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    unzip.Extract();
    // The limit and the signal handler are restored before any check, so the rest of the process
    // writes without the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(unzip.Failures.count(big.Name), 1u);
    EXPECT_FALSE(runtime::fs::FileExists(unzip.OutFile(big.Name)));
    EXPECT_TRUE(runtime::fs::FileExists(unzip.OutFile("after.txt")));
    EXPECT_EQ(unzip.WalkError, "");
  }
}
#endif

// ---- Version -----------------------------------------------------------------------

class DriverVersion : public testing::TestWithParam<std::pair<uint16_t, int32_t>> {};

// Versions up to 21 extract. Above that, the item fails with AbZipVersionNeeded and leaves no
// file. Only the low byte counts: 0x0314 has low byte 0x14, which is 20, so it is accepted.
TEST_P(DriverVersion, AcceptsUpTo21) {
  const auto [version, code] = GetParam();
  Unzip unzip({Entry{.Name = "v.txt", .Data = {'v'}, .Version = version}});
  unzip.Open();
  unzip.Extract();
  if (code == 0) {
    EXPECT_TRUE(unzip.Failures.empty());
  } else {
    EXPECT_EQ(unzip.Failures["v.txt"].ErrorCode, code);
    EXPECT_FALSE(runtime::fs::FileExists(unzip.OutFile("v.txt")));
  }
}

INSTANTIATE_TEST_SUITE_P(Driver, DriverVersion,
                         testing::Values(std::make_pair(uint16_t{10}, 0), std::make_pair(uint16_t{20}, 0),
                                         std::make_pair(uint16_t{21}, 0),  // Deflate64
                                         std::make_pair(uint16_t{22}, AbZipVersionNeeded),
                                         std::make_pair(uint16_t{45}, AbZipVersionNeeded),
                                         std::make_pair(uint16_t{0x0314}, 0)));  // high byte: the host system

// ---- Events and aborts -------------------------------------------------------------

class RecordingMeter : public TAbMeterLink {
public:
  // Writes into the same list as the handlers, so meter calls interleave with them in one record.
  // The list must outlive the meter.
  explicit RecordingMeter(std::vector<std::string>& events) : FEvents(events) {}
  void ShowProgress(uint8_t progress) override { FEvents.push_back("meter " + std::to_string(progress)); }
  void ClearProgress() override { FEvents.push_back("meter clear"); }

private:
  std::vector<std::string>& FEvents;
};

TEST(DriverEvents, FollowTheBindingOrderPerItem) {
  Unzip unzip({Entry{.Name = "a.bin", .Data = ziptest::Pattern(1500)}, Entry{.Name = "b.txt"}});
  // An old b.txt already on disk makes the walk ask the overwrite question for the empty entry.
  testsupport::WriteNativeFile(runtime::fs::NativePath(unzip.OutFile("b.txt")), {'o', 'l', 'd'});
  std::vector<std::string>& ev = unzip.Events;
  RecordingMeter meter(ev);
  unzip.U.SetItemProgressMeter(&meter);
  unzip.U.OnConfirmProcessItem = [&ev](void* sender, TAbArchiveItem* item, TAbProcessType, bool&) {
    ev.push_back("confirm " + item->StoredName());
    EXPECT_NE(sender, nullptr);
  };
  unzip.U.OnConfirmOverwrite = [&ev](std::string& name, bool&) {
    // The handler receives the full output path; only the part after the last backslash is
    // recorded.
    ev.push_back("overwrite " + name.substr(name.rfind('\\') + 1));
  };
  unzip.U.OnArchiveItemProgress = [&ev](void*, TAbArchiveItem* item, uint8_t progress, bool&) {
    ev.push_back("item " + item->StoredName() + " " + std::to_string(progress));
  };
  unzip.U.OnArchiveProgress = [&ev](void*, uint8_t progress, bool&) { ev.push_back("archive " + std::to_string(progress)); };
  unzip.Open();
  // Events from opening are dropped, so only the walk itself is compared.
  ev.clear();
  unzip.Extract();
  // 1024 of 1500 bytes is 68 %; the empty item reports 100 once.
  const std::vector<std::string> expected = {
      "meter clear", "confirm a.bin",  "meter 68",         "item a.bin 68", "meter 100",    "item a.bin 100",
      "archive 50",  "meter clear",    "confirm b.txt",    "overwrite b.txt", "meter 100", "item b.txt 100",
      "archive 100", "archive 100"};
  // The meter is cleared before each confirmation. Archive progress reads 50 after the first of
  // the two items, and 100 is reported twice at the end.
  EXPECT_EQ(ev, expected);
  // The overwrite handler left its flag unchanged, so the empty entry replaced the three-byte
  // file.
  EXPECT_EQ(testsupport::ReadNativeFile(runtime::fs::NativePath(unzip.OutFile("b.txt"))).size(), 0u);
}

// Declining the overwrite is not a failure: no failure is recorded, and the old four bytes stay.
TEST(DriverEvents, RefusedOverwriteLeavesTheFileAndRaisesNothing) {
  Unzip unzip({Entry{.Name = "keep.txt", .Data = {'n', 'e', 'w'}}});
  testsupport::WriteNativeFile(runtime::fs::NativePath(unzip.OutFile("keep.txt")), {'o', 'l', 'd', '!'});
  unzip.U.OnConfirmOverwrite = [](std::string&, bool& confirm) { confirm = false; };
  unzip.Open();
  unzip.Extract();
  EXPECT_TRUE(unzip.Failures.empty());
  EXPECT_EQ(testsupport::ReadNativeFile(runtime::fs::NativePath(unzip.OutFile("keep.txt"))).size(), 4u);
}

// An abort from item progress during a stored item fails it with AbUserAbort and removes its
// partial file. The walk then ends with the AbNoArchive message, so b.txt is never extracted.
TEST(DriverAbort, FromItemProgressOfAStoredItemEndsTheWalk) {
  Unzip unzip({Entry{.Name = "a.bin", .Data = ziptest::Pattern(5000)}, Entry{.Name = "b.txt", .Data = {'b'}}});
  unzip.U.OnArchiveItemProgress = [](void*, TAbArchiveItem*, uint8_t, bool& abort) { abort = true; };
  unzip.Open();
  unzip.Extract();
  EXPECT_EQ(unzip.Failures["a.bin"].ErrorCode, AbUserAbort);
  EXPECT_FALSE(runtime::fs::FileExists(unzip.OutFile("a.bin")));
  EXPECT_EQ(unzip.WalkError, MessageForCode(AbNoArchive));
  EXPECT_FALSE(runtime::fs::FileExists(unzip.OutFile("b.txt")));
}

// For a deflated item the same abort flag does not end the walk. The item ends as a CRC failure
// and b.txt is still extracted. Only a.bin requests the abort, so b.txt's reports pass.
TEST(DriverAbort, FromItemProgressOfADeflatedItemFailsItsCrcAndTheWalkGoesOn) {
  Unzip unzip({Entry{.Name = "a.bin", .Data = ziptest::Pattern(100000), .Method = 8},
               Entry{.Name = "b.txt", .Data = {'b'}}});
  unzip.U.OnArchiveItemProgress = [](void*, TAbArchiveItem* item, uint8_t, bool& abort) {
    abort = item->StoredName() == "a.bin";
  };
  unzip.Open();
  unzip.Extract();
  EXPECT_EQ(unzip.Failures["a.bin"].ErrorCode, AbZipBadCRC);
  EXPECT_EQ(unzip.WalkError, "");
  EXPECT_TRUE(runtime::fs::FileExists(unzip.OutFile("b.txt")));
}

// The first archive progress report comes after a.txt is written. Aborting there ends the walk
// with AbUserAbort before b.txt starts.
TEST(DriverAbort, FromArchiveProgressStopsBeforeTheNextItem) {
  Unzip unzip({Entry{.Name = "a.txt", .Data = {'a'}}, Entry{.Name = "b.txt", .Data = {'b'}}});
  unzip.Open();
  unzip.U.OnArchiveProgress = [](void*, uint8_t, bool& abort) { abort = true; };
  unzip.Extract();
  EXPECT_EQ(unzip.WalkError, MessageForCode(AbUserAbort));
  EXPECT_TRUE(runtime::fs::FileExists(unzip.OutFile("a.txt")));
  EXPECT_FALSE(runtime::fs::FileExists(unzip.OutFile("b.txt")));
}

TEST(DriverAbort, WithoutAHostPasswordHandlerAWrongPasswordEndsTheWalk) {
  // The component always answers the archive's password request; without a host
  // handler its answer is empty, which the driver takes as the user's abort.
  Unzip unzip({Entry{.Name = "a.txt", .Data = {'a'}, .Password = "right"},
               Entry{.Name = "b.txt", .Data = {'b'}, .Password = "right"}});
  unzip.U.SetPassword("wrong");
  unzip.Open();
  unzip.Extract();
  // b.txt has no failure entry because the walk ended before reaching it.
  EXPECT_EQ(unzip.Failures["a.txt"].ErrorCode, AbUserAbort);
  EXPECT_EQ(unzip.Failures.count("b.txt"), 0u);
  EXPECT_EQ(unzip.WalkError, MessageForCode(AbNoArchive));
}

// ---- Testing -----------------------------------------------------------------------

TEST(DriverCheck, TestsWithoutWritingAndComparesTheLocalHeader) {
  // good.bin decodes cleanly, renamed.txt's local header name differs from its central name, and
  // crc.txt carries a bad CRC.
  Unzip unzip({Entry{.Name = "good.bin", .Data = ziptest::Pattern(70000), .Method = 8},
               Entry{.Name = "renamed.txt", .Data = ziptest::Pattern(3000), .LocalName = "other.txt"},
               Entry{.Name = "crc.txt", .Data = {'c'}, .CrcXor = 4}});
  int progressReports = 0;
  unzip.U.OnArchiveItemProgress = [&progressReports](void*, TAbArchiveItem*, uint8_t, bool&) { ++progressReports; };
  unzip.Open();
  TAbZipArchive& zip = *unzip.U.ZipArchive();
  EXPECT_NO_THROW(zip.TestEntry(0));
  progressReports = 0;
  // The local header mismatch raises EAbZipInvalidLFH from TestEntry before any decoding, so no
  // progress is reported.
  try {
    zip.TestEntry(1);
    ADD_FAILURE() << "no exception";
  } catch (const EAbZipInvalidLFH& e) {
    EXPECT_EQ(e.ErrorCode, AbInvalidLFH);
  }
  EXPECT_EQ(progressReports, 0);  // nothing was decoded
  // A bad CRC found while testing goes to the component's failure handler, so TestEntry itself
  // returns normally.
  EXPECT_NO_THROW(zip.TestEntry(2));
  EXPECT_EQ(unzip.Failures["crc.txt"].ErrorCode, AbZipBadCRC);
  // Testing writes nothing to the base directory, so the listing holds at most the two directory
  // entries.
  EXPECT_TRUE(runtime::fs::FindFiles(unzip.Out() + "\\*.*", runtime::faAnyFile).size() <= 2);  // "." and ".."
}

// Created with 0, the bucket keeps a window of the latest 33792 bytes (33 × 1024), while Size and
// Position count all 100000 written. Seeking 5000 back from the end lands at 95000, inside the
// window, and reads back the original last 5000 bytes. Position 66208, exactly one window before
// the end, is already refused, as are any point past the end and an unknown origin. A single read
// or write may move at most 33792 bytes.
TEST(BitBucket, KeepsTheLastBytesAndCountsAll) {
  TAbBitBucketStream bucket(0);
  EXPECT_EQ(bucket.BufferSize(), 33792);
  const std::vector<uint8_t> data = ziptest::Pattern(100000);
  for (size_t at = 0; at < data.size(); at += 1000) bucket.WriteBuffer(&data[at], 1000);
  EXPECT_EQ(bucket.Size(), 100000);
  EXPECT_EQ(bucket.Position(), 100000);
  EXPECT_EQ(bucket.Seek(-5000, runtime::soEnd), 95000);
  std::vector<uint8_t> back(5000);
  EXPECT_EQ(bucket.Read(back.data(), 5000), 5000);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), data.end() - 5000));
  EXPECT_THROW(bucket.Seek(100000 - 33792, runtime::soBeginning), EAbBBSSeekOutsideBuffer);
  EXPECT_THROW(bucket.Seek(1, runtime::soEnd), EAbBBSSeekOutsideBuffer);
  EXPECT_THROW(bucket.Seek(0, static_cast<runtime::TSeekOrigin>(7)), EAbBBSInvalidOrigin);
  std::vector<uint8_t> big(33793);
  EXPECT_THROW(bucket.Write(big.data(), 33793), EAbBBSWriteTooManyBytes);
  EXPECT_THROW(bucket.Read(big.data(), 33793), EAbBBSReadTooManyBytes);
  EXPECT_EQ(bucket.Write(big.data(), 33792), 33792);
}

// After 3 bytes, a negative absolute position and a position before byte 0 counted from the end (3
// − 4 = −1) are refused, while position 0 is allowed.
TEST(BitBucket, RefusesPositionsBeforeItsFirstByte) {
  TAbBitBucketStream bucket(0);
  bucket.WriteBuffer("abc", 3);
  EXPECT_THROW(bucket.Seek(-5, runtime::soBeginning), EAbBBSSeekOutsideBuffer);
  EXPECT_THROW(bucket.Seek(-4, runtime::soEnd), EAbBBSSeekOutsideBuffer);
  EXPECT_EQ(bucket.Seek(0, runtime::soBeginning), 0);
}

}  // namespace
