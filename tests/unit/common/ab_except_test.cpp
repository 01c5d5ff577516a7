// The message table, the exception tree and the classification of failures that the
// archive's item loop reports.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>

#include "AbExcept.h"
#include "AbUtils.h"
#include "streams.h"
#include "test_support.h"

// Walks all kAbMessageCount rows: each code must be new to the set and each text non-empty, and
// the final set size pins the table at 146 distinct codes.
TEST(AbConst, TableHasEveryRowOnceWithText) {
  const AbStrRec* table = AbMessageTable();
  std::set<int32_t> codes;
  for (int i = 0; i < kAbMessageCount; ++i) {
    EXPECT_TRUE(codes.insert(table[i].Code).second) << "duplicate code " << table[i].Code;
    EXPECT_NE(std::string(table[i].Text), "") << table[i].Code;
  }
  EXPECT_EQ(codes.size(), 146u);
}

// An empty Text is what MessageForCode must return for a code with no row, as for 0, 39, -1 and
// 514 here.
struct MessageCase {
  int32_t Code;
  const char* Text;
};

class MessageForCodeTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageForCodeTest, ReturnsTheRowText) { EXPECT_EQ(MessageForCode(GetParam().Code), GetParam().Text); }

INSTANTIATE_TEST_SUITE_P(
    AbConst, MessageForCodeTest,
    ::testing::Values(MessageCase{23, "Failed CRC Check"}, MessageCase{0, ""}, MessageCase{39, ""},
                      MessageCase{-1, ""}, MessageCase{514, ""},
                      MessageCase{1, "Cannot extract file - newer version required"},
                      MessageCase{32, "Specify spanned image file # "},  // the trailing blank is part of it
                      MessageCase{38, "Error creating Log File"},
                      MessageCase{43, "BBS: request to write too many bytes [%d]"},
                      MessageCase{64, "Invalid file - not a cabinet file"},
                      MessageCase{84, "TabSlidingWindowStream.Seek: invalid new position"},
                      MessageCase{116, "Compression Ratio: %2.0f%%"},
                      MessageCase{135,
                                  "PKZip Archives (*.zip)|*.zip|Self Extracting Archives (*.exe)|*.exe|All "
                                  "Files (*.*)|*.*"},
                      MessageCase{155, "Self-Extracting Zip Files (*.exe)|*.EXE|All Files (*.*)|*.*"},
                      MessageCase{206, "VMS: request to write too many bytes [%d]"},
                      MessageCase{253, "Ratio (%)"}, MessageCase{291, "MSZip"},
                      MessageCase{310, " added "}, MessageCase{316, " logging "},
                      MessageCase{402, "Bad File Size"}, MessageCase{513, "Unhandled Entity"}));

// Which grouping class of the tree an exception sits under.
enum class Group { None, Zip, Cab, Gzip };

// Raise throws the exception under test. Code and Message are what it must carry, and Parent names
// the one grouping class it must derive from, or None when it belongs to none of the three.
struct ExceptionCase {
  const char* Name;
  std::function<void()> Raise;
  int32_t Code;
  std::string Message;
  Group Parent;
};

// Lets gtest print a row by its name in failure output.
std::ostream& operator<<(std::ostream& out, const ExceptionCase& c) { return out << c.Name; }

class ExceptionTreeTest : public ::testing::TestWithParam<ExceptionCase> {};

// Catching by EAbException requires every row to be in the tree. The three dynamic_casts then
// require membership in exactly the group named by Parent and in no other, and the last cast
// requires the tree to sit below runtime::Exception.
TEST_P(ExceptionTreeTest, CarriesItsCodeAndMessage) {
  const ExceptionCase& c = GetParam();
  try {
    c.Raise();
    // Reached only if Raise returns normally.
    FAIL() << "nothing raised";
  } catch (const EAbException& e) {
    EXPECT_EQ(e.ErrorCode, c.Code);
    EXPECT_EQ(e.Message(), c.Message);
    EXPECT_STREQ(e.what(), c.Message.c_str());
    EXPECT_EQ(dynamic_cast<const EAbZipException*>(&e) != nullptr, c.Parent == Group::Zip);
    EXPECT_EQ(dynamic_cast<const EAbCabException*>(&e) != nullptr, c.Parent == Group::Cab);
    EXPECT_EQ(dynamic_cast<const EAbGzipException*>(&e) != nullptr, c.Parent == Group::Gzip);
    EXPECT_NE(dynamic_cast<const runtime::Exception*>(&e), nullptr);
    // Every archive exception is classified as ecArchive and keeps its own code, including 0 for
    // the plain-text ones.
    const TAbErrorInfo info = ClassifyException(e);
    EXPECT_EQ(info.ErrorClass, ecArchive);
    EXPECT_EQ(info.ErrorCode, c.Code);
  }
}

// Builds a row for a class thrown through its default constructor. The name is the stringized
// class, and the expected message is looked up in the table, so the row checks the class against
// the table rather than against a literal.
#define CODED(Class, Code, Parent) \
  ExceptionCase { #Class, [] { throw Class(); }, Code, MessageForCode(Code), Group::Parent }

// In the rows with arguments, a count, an origin or a file name is placed into the message text. A
// name holding % conversions, as in the VMSWriteFail row, must come through unchanged.
INSTANTIATE_TEST_SUITE_P(
    AbExcept, ExceptionTreeTest,
    ::testing::Values(
        ExceptionCase{"PlainText", [] { throw EAbException("Path not found"); }, 0, "Path not found", Group::None},
        CODED(EAbBadStream, 21, None), CODED(EAbDuplicateName, 7, None), CODED(EAbFileNotFound, 25, None),
        CODED(EAbNoArchive, 27, None), CODED(EAbUserAbort, 9, None), CODED(EAbNoSuchDirectory, 19, None),
        CODED(EAbUnhandledType, 35, None), CODED(EAbSpanningNotSupported, 36, None),
        CODED(EAbZipBadSpanStream, 13, Zip), CODED(EAbZipBadCRC, 23, Zip), CODED(EAbZipInvalid, 28, Zip),
        CODED(EAbZipInvalidFactor, 6, Zip), CODED(EAbZipInvalidLFH, 26, Zip), CODED(EAbZipInvalidMethod, 2, Zip),
        CODED(EAbZipInvalidPassword, 4, Zip), CODED(EAbZipNoExtraction, 3, Zip),
        CODED(EAbZipNoInsertion, 5, Zip), CODED(EAbZipSpanOverwrite, 15, Zip), CODED(EAbZipVersion, 1, Zip),
        CODED(EAbReadError, 29, Zip), CODED(EAbBBSSeekOutsideBuffer, 41, Zip),
        CODED(EAbBBSInvalidOrigin, 42, Zip), CODED(EAbNoCabinetDll, 50, Cab),
        CODED(EAbFCIFileOpenError, 51, Cab), CODED(EAbFCIFileReadError, 52, Cab),
        CODED(EAbFCIFileWriteError, 53, Cab), CODED(EAbFCIFileCloseError, 54, Cab),
        CODED(EAbFCIFileSeekError, 55, Cab), CODED(EAbFCIFileDeleteError, 56, Cab),
        CODED(EAbFCIAddFileError, 57, Cab), CODED(EAbFCICreateError, 58, Cab), CODED(EAbFDICopyError, 61, Cab),
        CODED(EAbFDICreateError, 62, Cab), CODED(EAbInvalidCabFile, 64, Cab), CODED(EAbGzipBadCRC, 401, Gzip),
        CODED(EAbGzipBadFileSize, 402, Gzip), CODED(EAbGzipInvalid, 400, Gzip),
        ExceptionCase{"ZipGroupPlainText", [] { throw EAbZipException("zip text"); }, 0, "zip text", Group::Zip},
        ExceptionCase{"VMSInvalidOrigin", [] { throw EAbVMSInvalidOrigin(7); }, 201,
                      "VMS: invalid origin 7, should be 0, 1, 2", Group::Zip},
        ExceptionCase{"VMSErrorOpenSwap", [] { throw EAbVMSErrorOpenSwap("C:\\swap.tmp"); }, 202,
                      "VMS: Cannot open swap file C:\\swap.tmp", Group::Zip},
        ExceptionCase{"VMSSeekFail", [] { throw EAbVMSSeekFail("s.tmp"); }, 203,
                      "VMS: Failed to seek in swap file s.tmp", Group::Zip},
        ExceptionCase{"VMSReadFail", [] { throw EAbVMSReadFail(512, "VMS1.tmp"); }, 204,
                      "VMS: Failed to read 512 bytes from swap file VMS1.tmp", Group::Zip},
        // A name holding conversions is copied, never interpreted.
        ExceptionCase{"VMSWriteFail", [] { throw EAbVMSWriteFail(-3, "%d%s%%.tmp"); }, 205,
                      "VMS: Failed to write -3 bytes to swap file %d%s%%.tmp", Group::Zip},
        ExceptionCase{"BBSReadTooManyBytes", [] { throw EAbBBSReadTooManyBytes(65536); }, 40,
                      "BBS: request to read too many bytes [65536]", Group::Zip},
        ExceptionCase{"BBSWriteTooManyBytes", [] { throw EAbBBSWriteTooManyBytes(2147483647); }, 43,
                      "BBS: request to write too many bytes [2147483647]", Group::Zip}),
    [](const ::testing::TestParamInfo<ExceptionCase>& row) { return std::string(row.param.Name); });

#undef CODED

// Holds the expected class and code for whatever Raise throws, which need not be an exception
// object at all.
struct ClassifyCase {
  const char* Name;
  std::function<void()> Raise;
  TAbErrorClass ErrorClass;
  int32_t ErrorCode;
};

std::ostream& operator<<(std::ostream& out, const ClassifyCase& c) { return out << c.Name; }

class ClassifyExceptionTest : public ::testing::TestWithParam<ClassifyCase> {};

// The exception is captured as an exception_ptr, so any thrown type, an int included, reaches the
// same overload of ClassifyException.
TEST_P(ClassifyExceptionTest, FirstMatchingKindDecides) {
  const ClassifyCase& c = GetParam();
  std::exception_ptr caught;
  try {
    c.Raise();
  } catch (...) {
    caught = std::current_exception();
  }
  // Stops here rather than classifying a null pointer, which has its own test.
  ASSERT_TRUE(caught) << "nothing raised";
  const TAbErrorInfo info = ClassifyException(caught);
  EXPECT_EQ(info.ErrorClass, c.ErrorClass);
  EXPECT_EQ(info.ErrorCode, c.ErrorCode);
}

// The rows show that EReadError and EWriteError are classed as filer errors while a plain
// EStreamError falls to ecOther. EInOutError keeps its code and the other runtime kinds report 0.
// Anything outside the known kinds, standard exceptions and a thrown int included, is ecOther.
INSTANTIATE_TEST_SUITE_P(
    AbExcept, ClassifyExceptionTest,
    ::testing::Values(
        ClassifyCase{"ZipInvalidPassword", [] { throw EAbZipInvalidPassword(); }, ecArchive, 4},
        ClassifyCase{"PlainArchiveText", [] { throw EAbException("Path not found"); }, ecArchive, 0},
        ClassifyCase{"InOutError", [] { throw runtime::EInOutError("I/O error 5", 5); }, ecInOutError, 5},
        ClassifyCase{"FilerError", [] { throw runtime::EFilerError("filer"); }, ecFilerError, 0},
        ClassifyCase{"ReadErrorIsFiler", [] { throw runtime::EReadError(); }, ecFilerError, 0},
        ClassifyCase{"WriteErrorIsFiler", [] { throw runtime::EWriteError(); }, ecFilerError, 0},
        ClassifyCase{"FileOpenError", [] { throw runtime::EFOpenError("open"); }, ecFileOpenError, 0},
        ClassifyCase{"FileCreateError", [] { throw runtime::EFCreateError("create"); }, ecFileCreateError, 0},
        ClassifyCase{"OtherStreamError", [] { throw runtime::EStreamError("size"); }, ecOther, 0},
        ClassifyCase{"BaseException", [] { throw runtime::Exception("inflate"); }, ecOther, 0},
        ClassifyCase{"AssertionFailed", [] { runtime::Assert(false, "order"); }, ecOther, 0},
        ClassifyCase{"StandardException", [] { throw std::runtime_error("x"); }, ecOther, 0},
        ClassifyCase{"NotAnException", [] { throw 42; }, ecOther, 0}),
    [](const ::testing::TestParamInfo<ClassifyCase>& row) { return std::string(row.param.Name); });

// An empty exception_ptr is accepted and treated like an unknown failure.
TEST(ClassifyException, NullPointerIsOther) {
  const TAbErrorInfo info = ClassifyException(std::exception_ptr());
  EXPECT_EQ(info.ErrorClass, ecOther);
  EXPECT_EQ(info.ErrorCode, 0);
}

// The real failures of this platform, not hand-made exception objects.
TEST(ClassifyException, PlatformFailuresAsRaised) {
  // Each failure comes from real calls in a scratch folder, so the test checks what the stream and
  // directory code actually throw on this platform.
  testsupport::TempDir dir;
  auto classify = [](const std::function<void()>& raise) {
    try {
      raise();
    } catch (...) {
      return ClassifyException(std::current_exception());
    }
    // ecCabError with -1 is a result none of the calls below should give, so a call that succeeds
    // silently fails the checks instead of passing.
    return TAbErrorInfo{ecCabError, -1};  // nothing raised
  };

  TAbErrorInfo info = classify([&] { runtime::TFileStream f(dir.Join("missing.bin"), runtime::fmOpenRead); });
  EXPECT_EQ(info.ErrorClass, ecFileOpenError);

  // The parent directories do not exist, so creating the file fails. This is classed as a create
  // error, not an open error, and carries no code.
  info = classify([&] { runtime::TFileStream f(dir.Join("no\\such\\dir.bin"), runtime::fmCreate); });
  EXPECT_EQ(info.ErrorClass, ecFileCreateError);
  EXPECT_EQ(info.ErrorCode, 0);

  // Reading two bytes from a one-byte memory stream makes ReadBuffer throw, and that short read is
  // classed as a filer error.
  info = classify([] {
    runtime::TMemoryStream s(std::vector<uint8_t>{1});
    uint8_t buffer[2];
    s.ReadBuffer(buffer, 2);
  });
  EXPECT_EQ(info.ErrorClass, ecFilerError);

  // A file where a directory level should be: creating below it fails in the OS.
  { runtime::TFileStream f(dir.Join("blocker"), runtime::fmCreate); }
  // This failure reaches the classifier as ecInOutError with the system's nonzero error number,
  // unlike the stream failures above.
  info = classify([&] { MakeDirectoryPath(dir.Join("blocker\\below")); });
  EXPECT_EQ(info.ErrorClass, ecInOutError);
  EXPECT_NE(info.ErrorCode, 0);
}
