// The ZIP form of the archive model: the on-disk records of the classic (pre-ZIP64)
// layout, the item that answers every question from its central directory record,
// and the archive that finds the end record, reads the central directory (spanned
// and split sets included) and hands each item's extraction to routines the
// component installs. Offsets are absolute positions in the archive stream; there
// is no correction for data put in front of the archive.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AbArcTyp.h"
#include "runtime/streams.h"

constexpr uint32_t kAbZipLocalFileHeaderSignature = 0x04034B50;      // "PK" 03 04
constexpr uint32_t kAbZipCentralDirectorySignature = 0x02014B50;     // "PK" 01 02
constexpr uint32_t kAbZipEndCentralDirectorySignature = 0x06054B50;  // "PK" 05 06
constexpr uint32_t kAbZipSpannedSetSignature = 0x08074B50;           // "PK" 07 08, first disk of a set
constexpr uint32_t kAbZipPossiblySpannedSignature = 0x30304B50;      // "PK00", a split set on one disk
constexpr uint16_t kAbZipPkSignature = 0x4B50;                       // "PK"
constexpr uint16_t kAbZipStubSignature = 0x5A4D;                     // "MZ"

// The values of TAbArchiveKind the probes return.
constexpr int kAbProbeUnknown = 0;
constexpr int kAbProbeZip = 1;
constexpr int kAbProbeSpannedZip = 2;
constexpr int kAbProbeSelfExtractingZip = 3;

// The bytes of a name, extra field or comment as a record holds them: a view that
// stays valid until the record reads or assigns again.
class TAbByteView {
public:
  using value_type = uint8_t;
  using iterator = const uint8_t*;
  using const_iterator = const uint8_t*;

  TAbByteView() = default;
  TAbByteView(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

  const uint8_t* data() const { return FData; }
  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  const uint8_t* begin() const { return FData; }
  const uint8_t* end() const { return FData + FSize; }
  uint8_t operator[](size_t index) const { return FData[index]; }

  friend bool operator==(const TAbByteView& a, const TAbByteView& b);
  friend bool operator==(const TAbByteView& a, const std::vector<uint8_t>& b) {
    return a == TAbByteView(b.data(), b.size());
  }

private:
  const uint8_t* FData = nullptr;
  size_t FSize = 0;
};

// The common part of the local and the central file header. Names, extra fields
// and comments are kept as their raw bytes; a read replaces what the record held.
// Reads never fail on a length: every 16-bit length is accepted.
//
// An archive keeps one central record per entry, so the variable parts share one
// allocation (none when all are empty) instead of a container each, and the fields
// are laid out without padding between them.
class TAbZipFileHeader {
public:
  uint32_t ExpectedSignature() const { return static_cast<uint32_t>(FSignatureHigh) << 16 | kAbZipPkSignature; }
  uint32_t Signature() const { return FSignature; }
  bool HasValidSignature() const { return FSignature == ExpectedSignature(); }

  uint16_t VersionNeededToExtract = 0;
  uint16_t GeneralPurposeBitFlag = 0;
  uint16_t CompressionMethod = 0;
  uint16_t LastModFileTime = 0;
  uint16_t LastModFileDate = 0;
  uint32_t CRC32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t FileNameLength = 0;
  uint16_t ExtraFieldLength = 0;

  // The stored bytes (FileNameLength of them when read), no terminating zero.
  TAbByteView FileName() const { return part(0); }
  // Present only when ExtraFieldLength is not 0 (a read) or a non-empty text was assigned.
  bool HasExtraField() const { return !ExtraField().empty(); }
  TAbByteView ExtraField() const { return part(1); }

  uint8_t MethodCode() const { return static_cast<uint8_t>(CompressionMethod & 0xFF); }
  bool Encrypted() const { return (GeneralPurposeBitFlag & 0x0001) != 0; }
  // 1: 4 KiB sliding dictionary, 2: 8 KiB; 0 when the entry is not imploded.
  uint8_t ImplodeDictionary() const;
  // 2 or 3 Shannon-Fano trees; 0 when the entry is not imploded.
  uint8_t ImplodeTrees() const;

  void AssignMethod(uint16_t code) { CompressionMethod = code; }
  // Both take text up to its first zero byte; the caller keeps them below 64 KiB.
  void AssignName(const std::string& text);
  void AssignExtra(const std::string& text);

protected:
  // Both kinds of header begin with "PK": only the high half of the signature is kept.
  explicit TAbZipFileHeader(uint32_t validSignature) : FSignatureHigh(static_cast<uint16_t>(validSignature >> 16)) {}
  ~TAbZipFileHeader() = default;
  TAbZipFileHeader(const TAbZipFileHeader&) = delete;
  TAbZipFileHeader& operator=(const TAbZipFileHeader&) = delete;
  // Reads name, extra field and commentLength bytes of comment, in file order.
  void readVariableParts(runtime::TStream& stream, uint16_t commentLength);
  void writeNameAndExtra(runtime::TStream& stream) const;
  TAbByteView comment() const { return part(2); }

  uint16_t FSignatureHigh;
  uint32_t FSignature = 0;

private:
  // Index 0: the name, 1: the extra field, 2: the comment.
  TAbByteView part(int index) const;
  // Makes a block for parts of these sizes; the bytes are left to the caller. Null
  // when all are empty.
  static std::unique_ptr<uint8_t[]> newBlock(size_t nameSize, size_t extraSize, size_t commentSize);
  // Replaces the held bytes; a view of the old ones may be among the arguments.
  void setVariableParts(TAbByteView name, TAbByteView extra, TAbByteView comment);

  // The sizes of name, extra field and comment (16 bits each, host order), then their
  // bytes back to back. The sizes are those of the bytes held, which a caller that
  // changes the public length fields does not change.
  std::unique_ptr<uint8_t[]> FVariable;
};

class TAbZipLocalFileHeader : public TAbZipFileHeader {
public:
  TAbZipLocalFileHeader() : TAbZipFileHeader(kAbZipLocalFileHeaderSignature) {}
  // Leaves the stream after the extra field; EAbZipInvalid for a wrong signature.
  void ReadFrom(runtime::TStream& stream);
  void WriteTo(runtime::TStream& stream) const;
};

class TAbZipDirectoryFileHeader : public TAbZipFileHeader {
public:
  TAbZipDirectoryFileHeader() : TAbZipFileHeader(kAbZipCentralDirectorySignature) {}
  // Leaves the stream after the comment; EAbZipInvalid for a wrong signature.
  void ReadFrom(runtime::TStream& stream);
  void WriteTo(runtime::TStream& stream) const;

  uint16_t VersionMadeBy = 0;
  uint16_t FileCommentLength = 0;
  uint16_t DiskNumberStart = 0;
  uint16_t InternalFileAttributes = 0;
  uint32_t ExternalFileAttributes = 0;
  uint32_t RelativeOffset = 0;

  bool HasFileComment() const { return FileCommentLength != 0; }
  TAbByteView FileComment() const { return comment(); }
};

class TAbZipDirectoryFileFooter {
public:
  TAbZipDirectoryFileFooter() = default;
  TAbZipDirectoryFileFooter(const TAbZipDirectoryFileFooter&) = delete;
  TAbZipDirectoryFileFooter& operator=(const TAbZipDirectoryFileFooter&) = delete;

  // Leaves the stream after the comment; EAbZipInvalid for a wrong signature.
  void ReadFrom(runtime::TStream& stream);
  void WriteTo(runtime::TStream& stream) const;

  uint32_t ExpectedSignature() const { return kAbZipEndCentralDirectorySignature; }
  uint32_t Signature() const { return FSignature; }
  bool HasValidSignature() const { return FSignature == kAbZipEndCentralDirectorySignature; }

  uint16_t DiskNumber = 0;
  uint16_t StartDiskNumber = 0;
  uint16_t EntriesOnDisk = 0;
  uint16_t TotalEntries = 0;
  uint32_t DirectorySize = 0;
  uint32_t DirectoryOffset = 0;
  uint16_t ZipfileCommentLength = 0;

  bool HasZipfileComment() const { return ZipfileCommentLength != 0; }
  const std::vector<uint8_t>& ZipfileComment() const { return FZipfileComment; }
  void AssignComment(const std::string& text);

private:
  uint32_t FSignature = 0;
  std::vector<uint8_t> FZipfileComment;
};

// Written after the data of an entry whose sizes were not known in advance; it
// carries no signature (a reader of foreign archives must not rely on that).
class TAbZipDataDescriptor {
public:
  void WriteTo(runtime::TStream& stream) const;
  uint32_t CRC32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
};

class TAbZipItem : public TAbArchiveItem {
public:
  TAbZipItem() = default;

  int32_t PackedSize() const override { return static_cast<int32_t>(FCentralRecord.CompressedSize); }
  uint32_t Crc() const override { return FCentralRecord.CRC32; }
  uint32_t HostAttributes() const override { return FCentralRecord.ExternalFileAttributes; }
  // The record's name bytes up to the first zero, in the ANSI code page.
  std::string StoredName() const override;
  bool Encrypted() const override { return FCentralRecord.Encrypted(); }
  uint16_t ModDate() const override { return FCentralRecord.LastModFileDate; }
  uint16_t ModTime() const override { return FCentralRecord.LastModFileTime; }
  int32_t UnpackedSize() const override { return static_cast<int32_t>(FCentralRecord.UncompressedSize); }
  void SetPackedSize(int32_t value) override { FCentralRecord.CompressedSize = static_cast<uint32_t>(value); }
  void SetCrc(uint32_t value) override { FCentralRecord.CRC32 = value; }
  void SetHostAttributes(uint32_t value) override { FCentralRecord.ExternalFileAttributes = value; }
  void SetStoredName(const std::string& value) override;
  void SetModDate(uint16_t value) override { FCentralRecord.LastModFileDate = value; }
  void SetModTime(uint16_t value) override { FCentralRecord.LastModFileTime = value; }
  void SetUnpackedSize(int32_t value) override;

  uint8_t MethodCode() const { return FCentralRecord.MethodCode(); }
  void SetMethodCode(uint8_t value) { FCentralRecord.AssignMethod(value); }
  uint8_t ImplodeDictionary() const { return FCentralRecord.ImplodeDictionary(); }
  uint8_t ImplodeTrees() const { return FCentralRecord.ImplodeTrees(); }
  uint16_t BitFlags() const { return FCentralRecord.GeneralPurposeBitFlag; }
  void SetBitFlags(uint16_t value) { FCentralRecord.GeneralPurposeBitFlag = value; }
  uint16_t NeededVersion() const { return FCentralRecord.VersionNeededToExtract; }
  uint16_t StartDisk() const { return FCentralRecord.DiskNumberStart; }
  void SetStartDisk(uint16_t value) { FCentralRecord.DiskNumberStart = value; }
  int32_t HeaderOffset() const { return static_cast<int32_t>(FCentralRecord.RelativeOffset); }
  void SetHeaderOffset(int32_t value) { FCentralRecord.RelativeOffset = static_cast<uint32_t>(value); }
  // The extra field up to its first zero byte, as text.
  std::string ExtraData() const;
  void SetExtraData(const std::string& value) { FCentralRecord.AssignExtra(value); }

  TAbZipDirectoryFileHeader& CentralRecord() { return FCentralRecord; }
  const TAbZipDirectoryFileHeader& CentralRecord() const { return FCentralRecord; }

  // Reads the item's central directory record at the stream's position.
  void ReadCentral(runtime::TStream& stream);

private:
  TAbZipDirectoryFileHeader FCentralRecord;
};

class TAbZipArchive;

// The item routines of the extraction driver, installed by the component.
using TAbZipExtractHandler =
    std::function<void(TAbZipArchive& Sender, TAbZipItem& Item, const std::string& NewName)>;
using TAbZipExtractToStreamHandler =
    std::function<void(TAbZipArchive& Sender, TAbZipItem& Item, runtime::TStream& OutStream)>;
using TAbZipTestHandler = std::function<void(TAbZipArchive& Sender, TAbZipItem& Item)>;
using TAbZipInsertHandler =
    std::function<void(TAbZipArchive& Sender, TAbZipItem& Item, runtime::TStream& OutStream)>;
using TAbZipInsertStreamHandler = std::function<void(TAbZipArchive& Sender, TAbZipItem& Item,
                                                     runtime::TStream& OutStream, runtime::TStream& InStream)>;

class TAbZipArchive : public TAbArchive {
public:
  TAbZipArchive(const std::string& fileName, uint16_t openMode);
  // An archive in a stream the caller keeps; archiveName is where further images
  // of a set are looked for.
  TAbZipArchive(runtime::TStream* stream, const std::string& archiveName);
  ~TAbZipArchive() override;

  TAbArchiveItem* NewItem(const std::string& fileName) override;
  // Hand the item to the installed routine; EAbZipNoExtraction when none is.
  void ExtractEntry(int32_t index, const std::string& newName) override;
  void ExtractEntryToStream(int32_t index, runtime::TStream& stream) override;
  void TestEntry(int32_t index) override;
  void ReadDirectory() override;
  // The writing side is not built yet: fails with EAbException.
  void WriteArchive() override;
  std::string NormalizeName(const std::string& fileName) override;
  void NeedImage(TAbSpanStream& stream, int32_t imageNumber, std::string& imageName, bool& abort) override;

  // Each calls its event when assigned, else asks the host OK / Cancel ("Insert
  // floppy"); Cancel sets abort.
  virtual void NeedLastDisk(bool& abort);
  virtual void NeedDisk(uint8_t diskNumber, bool& abort);
  virtual void NeedBlankDisk(bool& abort);

  // Makes Stream() the stream of disk diskIndex (0-based; -1: the last disk, the
  // one with the end record) and DiskIndex that number. A refused request fails
  // with EAbUserAbort, a missing numbered image with EAbFileNotFound.
  void OpenVolume(int32_t diskIndex);

  // The position of the end record, the stream left at it; -1 (and the stream
  // where it was) when there is none. A span stream found to hold one stays in
  // IgnoreSpanning mode.
  static int32_t FindEndRecord(runtime::TStream& stream);
  // 0 unknown, 1 a ZIP archive, 2 the first disk of a spanned or split set.
  static int ProbeZip(runtime::TStream& stream);
  // 3 for a ZIP archive behind an "MZ" stub, else 0.
  static int ProbeSelfExtracting(runtime::TStream& stream);

  TAbZipItem* Item(int32_t index) const { return static_cast<TAbZipItem*>(TAbArchive::Item(index)); }

  uint16_t DiskIndex() const { return FDiskIndex; }
  bool RemovableMedia() const { return FRemovableMedia; }
  const TAbZipDirectoryFileFooter& EndRecord() const { return FEndRecord; }
  bool HasStub() const { return FHasStub; }
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& value) { FPassword = value; }
  uint8_t PasswordRetries() const { return FPasswordRetries; }
  void SetPasswordRetries(uint8_t value) { FPasswordRetries = value; }
  int32_t StubLength() const { return FStubLength; }
  bool NumberedImages() const { return FNumberedImages; }
  uint8_t CompressionMethodToUse() const { return FCompressionMethodToUse; }
  uint8_t DeflationOption() const { return FDeflationOption; }

  TAbZipExtractHandler ExtractHandler;
  TAbZipExtractToStreamHandler ExtractToStreamHandler;
  TAbZipTestHandler TestHandler;
  TAbZipInsertHandler InsertHandler;
  TAbZipInsertStreamHandler InsertStreamHandler;

  TAbNeedPasswordEvent OnNeedPassword;
  TAbRequestDiskEvent OnRequestLastDisk;
  TAbRequestNthDiskEvent OnRequestNthDisk;
  TAbRequestDiskEvent OnBlankDiskNeeded;

private:
  void initialiseZip();
  // The file that holds disk diskIndex of the set, by the naming convention found.
  std::string volumeName(int32_t diskIndex) const;
  // Opens an image on fixed media as the archive's stream, starting at diskIndex.
  void openFixedImage(const std::string& name, int32_t diskIndex);

  uint8_t FCompressionMethodToUse = 2;
  uint16_t FDiskIndex = 0;
  uint8_t FDeflationOption = 1;
  bool FRemovableMedia = false;
  TAbZipDirectoryFileFooter FEndRecord;
  bool FHasStub = false;
  std::string FPassword;
  uint8_t FPasswordRetries = 3;
  int32_t FStubLength = 0;
  bool FNumberedImages = false;
  // The last disk's number once the end record has been read; -1 before.
  int32_t FLastDisk = -1;
};
