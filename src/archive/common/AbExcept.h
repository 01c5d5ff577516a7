// The archive engine's exception tree. Every failure of the engine is one of these
// classes, each standing for exactly one numeric code whose message comes from the
// message table; the item loop reduces any exception to an (error class, code) pair
// with ClassifyException so one failed item can be reported without ending the loop.
#pragma once
#include <cstdint>
#include <exception>
#include <string>

#include "AbConst.h"
#include "runtime/exceptions.h"

class EAbException : public runtime::Exception {
public:
  // A failure with no code of its own ("Path not found"): ErrorCode stays 0.
  explicit EAbException(std::string message) : runtime::Exception(std::move(message)) {}
  int32_t ErrorCode = 0;

protected:
  // The message is the table's text for the code.
  explicit EAbException(int32_t code);
  EAbException(int32_t code, std::string message);
};

// A class of the tree that carries a fixed code: the message is the table's text.
#define TM_AB_CODED_EXCEPTION(Name, Parent, Code) \
  class Name : public Parent {                    \
  public:                                         \
    Name() : Parent(Code) {}                      \
  };

// A class of the tree without a code of its own: a grouping for catch clauses that
// keeps its parent's constructors (a plain text, or a code for its descendants).
#define TM_AB_GROUP_EXCEPTION(Name, Parent) \
  class Name : public Parent {              \
  public:                                   \
    using Parent::Parent;                   \
  };

TM_AB_CODED_EXCEPTION(EAbBadStream, EAbException, AbBadStreamType)
TM_AB_CODED_EXCEPTION(EAbDuplicateName, EAbException, AbDuplicateName)
TM_AB_CODED_EXCEPTION(EAbFileNotFound, EAbException, AbFileNotFound)
TM_AB_CODED_EXCEPTION(EAbNoArchive, EAbException, AbNoArchive)
TM_AB_CODED_EXCEPTION(EAbUserAbort, EAbException, AbUserAbort)
TM_AB_CODED_EXCEPTION(EAbNoSuchDirectory, EAbException, AbNoSuchDirectory)
TM_AB_CODED_EXCEPTION(EAbUnhandledType, EAbException, AbUnhandledFileType)
TM_AB_CODED_EXCEPTION(EAbSpanningNotSupported, EAbException, AbSpanningNotSupported)

TM_AB_GROUP_EXCEPTION(EAbZipException, EAbException)
TM_AB_CODED_EXCEPTION(EAbZipBadSpanStream, EAbZipException, AbBadSpanStream)
TM_AB_CODED_EXCEPTION(EAbZipBadCRC, EAbZipException, AbZipBadCRC)
TM_AB_CODED_EXCEPTION(EAbZipInvalid, EAbZipException, AbErrZipInvalid)
TM_AB_CODED_EXCEPTION(EAbZipInvalidFactor, EAbZipException, AbInvalidFactor)
TM_AB_CODED_EXCEPTION(EAbZipInvalidLFH, EAbZipException, AbInvalidLFH)
TM_AB_CODED_EXCEPTION(EAbZipInvalidMethod, EAbZipException, AbUnknownCompressionMethod)
TM_AB_CODED_EXCEPTION(EAbZipInvalidPassword, EAbZipException, AbInvalidPassword)
TM_AB_CODED_EXCEPTION(EAbZipNoExtraction, EAbZipException, AbNoExtractionMethod)
TM_AB_CODED_EXCEPTION(EAbZipNoInsertion, EAbZipException, AbNoInsertionMethod)
TM_AB_CODED_EXCEPTION(EAbZipSpanOverwrite, EAbZipException, AbNoOverwriteSpanStream)
TM_AB_CODED_EXCEPTION(EAbZipVersion, EAbZipException, AbZipVersionNeeded)
TM_AB_CODED_EXCEPTION(EAbReadError, EAbZipException, AbReadError)
TM_AB_CODED_EXCEPTION(EAbBBSSeekOutsideBuffer, EAbZipException, AbBBSSeekOutsideBuffer)
TM_AB_CODED_EXCEPTION(EAbBBSInvalidOrigin, EAbZipException, AbBBSInvalidOrigin)

// The formatted classes fill the row's "%d" and "%s" with their arguments.
class EAbVMSInvalidOrigin : public EAbZipException {
public:
  explicit EAbVMSInvalidOrigin(int32_t origin);
};
class EAbVMSErrorOpenSwap : public EAbZipException {
public:
  explicit EAbVMSErrorOpenSwap(const std::string& swapFileName);
};
class EAbVMSSeekFail : public EAbZipException {
public:
  explicit EAbVMSSeekFail(const std::string& swapFileName);
};
class EAbVMSReadFail : public EAbZipException {
public:
  EAbVMSReadFail(int32_t count, const std::string& swapFileName);
};
class EAbVMSWriteFail : public EAbZipException {
public:
  EAbVMSWriteFail(int32_t count, const std::string& swapFileName);
};
class EAbBBSReadTooManyBytes : public EAbZipException {
public:
  explicit EAbBBSReadTooManyBytes(int32_t count);
};
class EAbBBSWriteTooManyBytes : public EAbZipException {
public:
  explicit EAbBBSWriteTooManyBytes(int32_t count);
};

TM_AB_GROUP_EXCEPTION(EAbCabException, EAbException)
TM_AB_CODED_EXCEPTION(EAbNoCabinetDll, EAbCabException, AbNoCabinetDllError)
TM_AB_CODED_EXCEPTION(EAbFCIFileOpenError, EAbCabException, AbFCIFileOpenError)
TM_AB_CODED_EXCEPTION(EAbFCIFileReadError, EAbCabException, AbFCIFileReadError)
TM_AB_CODED_EXCEPTION(EAbFCIFileWriteError, EAbCabException, AbFCIFileWriteError)
TM_AB_CODED_EXCEPTION(EAbFCIFileCloseError, EAbCabException, AbFCIFileCloseError)
TM_AB_CODED_EXCEPTION(EAbFCIFileSeekError, EAbCabException, AbFCIFileSeekError)
TM_AB_CODED_EXCEPTION(EAbFCIFileDeleteError, EAbCabException, AbFCIFileDeleteError)
TM_AB_CODED_EXCEPTION(EAbFCIAddFileError, EAbCabException, AbFCIAddFileError)
TM_AB_CODED_EXCEPTION(EAbFCICreateError, EAbCabException, AbFCICreateError)
TM_AB_CODED_EXCEPTION(EAbFDICopyError, EAbCabException, AbFDICopyError)
TM_AB_CODED_EXCEPTION(EAbFDICreateError, EAbCabException, AbFDICreateError)
TM_AB_CODED_EXCEPTION(EAbInvalidCabFile, EAbCabException, AbInvalidCabFile)

TM_AB_GROUP_EXCEPTION(EAbGzipException, EAbException)
TM_AB_CODED_EXCEPTION(EAbGzipBadCRC, EAbGzipException, AbGzipBadCRC)
TM_AB_CODED_EXCEPTION(EAbGzipBadFileSize, EAbGzipException, AbGzipBadFileSize)
TM_AB_CODED_EXCEPTION(EAbGzipInvalid, EAbGzipException, AbGzipInvalid)

#undef TM_AB_CODED_EXCEPTION
#undef TM_AB_GROUP_EXCEPTION

// What an item failure is reported as; ecCabError is never produced by
// ClassifyException.
enum TAbErrorClass : int {
  ecArchive,
  ecInOutError,
  ecFilerError,
  ecFileCreateError,
  ecFileOpenError,
  ecCabError,
  ecOther
};

struct TAbErrorInfo {
  TAbErrorClass ErrorClass;
  int32_t ErrorCode;
};

// The first match decides: the engine's own tree (its code), the platform's
// input/output error (the operating system's error number), filer, file-open and
// file-create errors (code 0), anything else ecOther with code 0.
TAbErrorInfo ClassifyException(const std::exception& exception);
// For a catch (...) handler: exceptions not derived from std::exception are ecOther.
TAbErrorInfo ClassifyException(std::exception_ptr exception);
