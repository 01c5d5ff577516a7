// Error codes of the archive engine and the message table that turns a code into its
// text. The same table carries a few prompts, log words and display labels that other
// units fetch by code, so every user-visible word of the engine has one home here.
// The texts are held directly (not loaded from resources): the codes and texts are the
// contract, and a compiled-in table cannot be missing at start-up.
#pragma once
#include <cstdint>
#include <string>

// One row of the message table.
struct AbStrRec {
  int32_t Code;
  const char* Text;
};

// Archive, extraction and zip errors.
constexpr int32_t AbZipVersionNeeded = 1;
constexpr int32_t AbUnknownCompressionMethod = 2;
constexpr int32_t AbNoExtractionMethod = 3;
constexpr int32_t AbInvalidPassword = 4;
constexpr int32_t AbNoInsertionMethod = 5;
constexpr int32_t AbInvalidFactor = 6;
constexpr int32_t AbDuplicateName = 7;
constexpr int32_t AbUnsupportedCompressionMethod = 8;
constexpr int32_t AbUserAbort = 9;
constexpr int32_t AbArchiveBusy = 10;
constexpr int32_t AbDiskRequest = 11;
constexpr int32_t AbLastDiskRequest = 12;
constexpr int32_t AbBadSpanStream = 13;
constexpr int32_t AbDiskNumRequest = 14;
constexpr int32_t AbNoOverwriteSpanStream = 15;
constexpr int32_t AbNoSpannedSelfExtract = 16;
constexpr int32_t AbBlankDisk = 17;
constexpr int32_t AbStreamFull = 18;
constexpr int32_t AbNoSuchDirectory = 19;
constexpr int32_t AbInflateBlockError = 20;
constexpr int32_t AbBadStreamType = 21;
constexpr int32_t AbTruncateError = 22;
constexpr int32_t AbZipBadCRC = 23;
constexpr int32_t AbZipBadStub = 24;
constexpr int32_t AbFileNotFound = 25;
constexpr int32_t AbInvalidLFH = 26;
constexpr int32_t AbNoArchive = 27;
constexpr int32_t AbErrZipInvalid = 28;
constexpr int32_t AbReadError = 29;
constexpr int32_t AbInvalidIndex = 30;
constexpr int32_t AbInvalidThreshold = 31;
constexpr int32_t AbImageRequest = 32;
constexpr int32_t AbLastImageRequest = 33;
constexpr int32_t AbImageFileName = 34;
constexpr int32_t AbUnhandledFileType = 35;
constexpr int32_t AbSpanningNotSupported = 36;
constexpr int32_t AbImageNumRequest = 37;
constexpr int32_t AbLogCreateError = 38;

// Bit bucket stream errors.
constexpr int32_t AbBBSReadTooManyBytes = 40;
constexpr int32_t AbBBSSeekOutsideBuffer = 41;
constexpr int32_t AbBBSInvalidOrigin = 42;
constexpr int32_t AbBBSWriteTooManyBytes = 43;

// Cabinet errors.
constexpr int32_t AbNoCabinetDllError = 50;
constexpr int32_t AbFCIFileOpenError = 51;
constexpr int32_t AbFCIFileReadError = 52;
constexpr int32_t AbFCIFileWriteError = 53;
constexpr int32_t AbFCIFileCloseError = 54;
constexpr int32_t AbFCIFileSeekError = 55;
constexpr int32_t AbFCIFileDeleteError = 56;
constexpr int32_t AbFCIAddFileError = 57;
constexpr int32_t AbFCICreateError = 58;
constexpr int32_t AbFCIFlushCabinetError = 59;
constexpr int32_t AbFCIFlushFolderError = 60;
constexpr int32_t AbFDICopyError = 61;
constexpr int32_t AbFDICreateError = 62;
constexpr int32_t AbInvalidCabTemplate = 63;
constexpr int32_t AbInvalidCabFile = 64;

// Sliding window stream texts (raised directly by that stream; kept for lookup).
constexpr int32_t AbSWSNotEndofStream = 80;
constexpr int32_t AbSWSSeekFailed = 81;
constexpr int32_t AbSWSWriteFailed = 82;
constexpr int32_t AbSWSInvalidOrigin = 83;
constexpr int32_t AbSWSInvalidNewOrigin = 84;

// Virtual memory stream errors.
constexpr int32_t AbVMSReadTooManyBytes = 200;
constexpr int32_t AbVMSInvalidOrigin = 201;
constexpr int32_t AbVMSErrorOpenSwap = 202;
constexpr int32_t AbVMSSeekFail = 203;
constexpr int32_t AbVMSReadFail = 204;
constexpr int32_t AbVMSWriteFail = 205;
constexpr int32_t AbVMSWriteTooManyBytes = 206;

// Log action words (each with a leading and a trailing blank).
constexpr int32_t AbLogAdded = 310;
constexpr int32_t AbLogDeleted = 311;
constexpr int32_t AbLogExtracted = 312;
constexpr int32_t AbLogFreshened = 313;
constexpr int32_t AbLogMoved = 314;
constexpr int32_t AbLogReplaced = 315;
constexpr int32_t AbLogLogging = 316;

// Gzip errors.
constexpr int32_t AbGzipInvalid = 400;
constexpr int32_t AbGzipBadCRC = 401;
constexpr int32_t AbGzipBadFileSize = 402;

// The log word for an item action that has none of its own.
constexpr int32_t AbUnhandledEntity = 513;

// Number of rows in the message table.
constexpr int kAbMessageCount = 146;

// The text of the row with this code, or the empty string when no row has it.
std::string MessageForCode(int32_t code);

// The whole table, in code order (for tests and item views).
const AbStrRec* AbMessageTable();
