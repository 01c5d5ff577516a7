// The stream every archive opened by name reads and writes through. It wraps one
// file (an "image") and can continue into further images, numbered files on a fixed
// drive or successive disks, asking its owner for each one through ImageRequest.
// Once the end record of a single-file archive has been found the archive switches
// it into IgnoreSpanning mode, and from then on it is a plain file stream: seeks are
// clamped into the file and reads at the end return 0 without asking anyone.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/streams.h"

enum TAbSpanDirection : uint8_t { sdReading = 0, sdWriting = 1 };
enum TAbMediaKind : uint8_t { mkRemovable = 0, mkFixed = 1 };

class TAbSpanStream;

// (Sender stream, image number, var image name, var abort): the shape of the
// archive's TAbRequestImageEvent.
using TAbSpanImageRequest =
    std::function<void(TAbSpanStream& Sender, int32_t ImageNumber, std::string& ImageName, bool& Abort)>;
// (progress 0 to 100, var abort)
using TAbSpanWriteProgress = std::function<void(uint8_t Progress, bool& Abort)>;

class TAbSpanStream : public runtime::TStream {
public:
  // Fails with EAbException "Full Path Required" for a relative name and, when
  // writing, "Invalid Media" when the drive cannot be measured and the file exists.
  TAbSpanStream(const std::string& fileName, int32_t imageLimit, TAbMediaKind mediaKind, uint16_t openMode);
  ~TAbSpanStream() override;

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t Seek(int32_t offset, runtime::TSeekOrigin origin) override;
  int32_t Size() override;
  void SetSize(int32_t newSize) override;

  // Measures the free space of name's drive; a drive that cannot be asked is
  // ready only for a name that does not exist yet.
  bool MediaReady(const std::string& name);
  // The fixed-media name of the next image: "name.z01" ... "name.z99"; empty from 100.
  std::string NextImageName() const;

  TAbSpanDirection Direction() const { return FDirection; }
  TAbMediaKind MediaKind() const { return FMediaKind; }
  int32_t ImageLimit() const { return FImageLimit; }
  // The number of the image the stream stands on. An archive that opens a later
  // image of a set directly sets it, so the next request asks for the right one.
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t index) { FImageIndex = index; }
  const std::string& CurrentImageName() const { return FCurrentImageName; }
  bool RequestCancelled() const { return FRequestCancelled; }
  int32_t ImageBytesWritten() const { return FImageBytesWritten; }
  int32_t MediaFree() const { return FMediaFree; }
  uint16_t OpenMode() const { return FOpenMode; }
  bool IgnoreSpanning() const { return FIgnoreSpanning; }
  void SetIgnoreSpanning(bool value) { FIgnoreSpanning = value; }
  bool SwitchedImage() const { return FSwitchedImage; }
  void SetSwitchedImage(bool value) { FSwitchedImage = value; }
  int32_t WrittenOverall() const { return FWrittenOverall; }
  int32_t TotalExpected() const { return FTotalExpected; }
  void SetTotalExpected(int32_t value) { FTotalExpected = value; }

  TAbSpanImageRequest ImageRequest;
  TAbSpanWriteProgress WriteProgress;

private:
  // Asks for image number `number` and opens it for reading; throws EAbFileNotFound
  // when the media check fails and EAbUserAbort when the request is cancelled.
  void switchReadImage(int32_t newIndex);
  int32_t requestNumber(int32_t index) const;
  int32_t roomLeft();
  // Writing: closes the current image and opens the next one; false when the
  // request was cancelled or nobody answers requests.
  bool nextImage();
  // Reading: the image just opened (or none) becomes the one the cache describes.
  void resetReadCache();
  // Reading: up to count bytes at FReadPosition, all from the current image.
  int32_t readImage(uint8_t* buffer, int32_t count);

  TAbSpanDirection FDirection = sdReading;
  TAbMediaKind FMediaKind = mkFixed;
  int32_t FImageLimit = 0;
  int32_t FImageIndex = 0;
  std::string FCurrentImageName;
  bool FRequestCancelled = false;
  int32_t FImageBytesWritten = 0;
  int32_t FMediaFree = 0;
  std::unique_ptr<runtime::TFileStream> FImageStream;
  uint16_t FOpenMode = 0;
  bool FIgnoreSpanning = false;
  bool FSwitchedImage = false;
  int32_t FWrittenOverall = 0;
  int32_t FTotalExpected = 0;

  // Reading keeps the image's size and the stream's position here instead of asking
  // the file for them on every call, and serves small reads (a directory record is
  // read one field at a time) from a buffer: an archive of many small entries
  // otherwise costs several system calls per field. Only this stream reads the image
  // for them, so what the cache holds stays true: nothing but SetSize (which drops
  // it) changes an image through a reading stream.
  int64_t FReadPosition = 0;
  int64_t FReadImageSize = 0;
  int64_t FFilePosition = 0;  // where the file itself stands
  std::vector<uint8_t> FReadBuffer;
  int64_t FBufferStart = 0;
  int32_t FBufferLength = 0;
};
