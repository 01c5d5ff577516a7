// The span stream: one image file at a time, moving to the next image when a read
// finds the end of the current one or a write finds it full. Which file or disk is
// "next" is the owner's business (ImageRequest); this unit only counts images.
#include "AbSpanSt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AbExcept.h"
#include "AbUtils.h"

namespace {

// Largest int32 value; free space reported above it is clamped to it, and it is the image limit on
// removable media when FImageLimit is 0.
constexpr int32_t kMaxInt32 = 2147483647;
// Small reads are served from a buffer of this size; larger ones bypass it.
constexpr int32_t kReadBufferSize = 64 * 1024;

// fmCreate is matched exactly, and any other mode is writing as soon as its fmOpenWrite bit is
// set.
bool isWritingMode(uint16_t mode) {
  return mode == runtime::fmCreate || (mode & runtime::fmOpenWrite) != 0;
}

}  // namespace

TAbSpanStream::TAbSpanStream(const std::string& fileName, int32_t imageLimit, TAbMediaKind mediaKind,
                             uint16_t openMode) {
  if (ClassifyPathKind(fileName) != 2) throw EAbException("Full Path Required");
  FDirection = isWritingMode(openMode) ? sdWriting : sdReading;
  FCurrentImageName = fileName;
  FImageLimit = imageLimit;
  FMediaKind = mediaKind;
  FOpenMode = openMode;
  // The media check runs before the file is opened, because opening with fmCreate would make the
  // file exist and then an unmeasurable drive would fail the check. A reading stream opens even
  // when the check fails.
  if (!MediaReady(fileName) && FDirection == sdWriting) throw EAbException("Invalid Media");
  FImageStream = std::make_unique<runtime::TFileStream>(fileName, openMode);
  if (FDirection == sdReading) resetReadCache();
}

TAbSpanStream::~TAbSpanStream() = default;

bool TAbSpanStream::MediaReady(const std::string& name) {
  int64_t free = FreeSpaceOnDrive(name);
  // Only exactly -1 means the drive could not be measured; anything else out of range becomes
  // kMaxInt32, so 5,000,000,000 free bytes is stored as 2147483647.
  if (free < -1 || free > kMaxInt32) free = kMaxInt32;
  FMediaFree = static_cast<int32_t>(free);
  if (FMediaFree != -1) return true;
  return !runtime::fs::FileExists(name);
}

std::string TAbSpanStream::NextImageName() const {
  const int32_t number = FImageIndex + 1;
  // With FImageIndex 0 the next image is number 1, giving "set.z01" for "set.zip". The name is cut
  // at its first '.', anywhere in the path.
  if (number < 1 || number > 99) return {};
  std::string name = FCurrentImageName.substr(0, FCurrentImageName.find('.'));
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, ".z%02d", static_cast<int>(number));
  return name + suffix;
}

// Index 0 is requested as disk 1 on removable media and as file 0 on fixed media.
int32_t TAbSpanStream::requestNumber(int32_t index) const {
  // Disks are counted from 1 for the user; numbered files from 0.
  return FMediaKind == mkRemovable ? index + 1 : index;
}

void TAbSpanStream::switchReadImage(int32_t newIndex) {
  // The old image is closed and the cache emptied first, so if the request or the media check
  // throws, no image is open. FSwitchedImage is set even then.
  FImageStream.reset();
  resetReadCache();
  FImageIndex = newIndex;
  FRequestCancelled = false;
  ImageRequest(*this, requestNumber(FImageIndex), FCurrentImageName, FRequestCancelled);
  FSwitchedImage = true;
  // The media check comes before the cancel check, so a cancelled request for a missing file
  // throws EAbFileNotFound.
  const bool ready = MediaReady(FCurrentImageName);
  if (!ready) throw EAbFileNotFound();
  if (FRequestCancelled) throw EAbUserAbort();
  FImageStream = std::make_unique<runtime::TFileStream>(FCurrentImageName, FOpenMode);
  resetReadCache();
}

void TAbSpanStream::resetReadCache() {
  FReadPosition = 0;
  FFilePosition = 0;
  FBufferStart = 0;
  FBufferLength = 0;
  // The size is measured once per image. FFilePosition starts at the file's real position, so the
  // first read seeks only if that is not FReadPosition.
  FReadImageSize = FImageStream ? FImageStream->Size() : 0;
  if (FImageStream) FFilePosition = FImageStream->Seek(0, runtime::soCurrent);
}

int32_t TAbSpanStream::readImage(uint8_t* buffer, int32_t count) {
  int32_t done = 0;
  // Each pass takes one of three routes: copy from the buffer, read straight into the caller for
  // 64 KiB or more, or refill the buffer. For example, 10 bytes at position 100 with an empty
  // buffer fills 64 KiB starting at 100, then the next pass copies 10 bytes. Reads never pass
  // FReadImageSize.
  while (done < count && FReadPosition < FReadImageSize) {
    const int64_t bufferEnd = FBufferStart + FBufferLength;
    if (FReadPosition >= FBufferStart && FReadPosition < bufferEnd) {
      const auto n = static_cast<int32_t>(std::min<int64_t>(count - done, bufferEnd - FReadPosition));
      std::memcpy(buffer + done, FReadBuffer.data() + (FReadPosition - FBufferStart), static_cast<size_t>(n));
      FReadPosition += n;
      done += n;
      continue;
    }
    // A seek is needed after Seek moved FReadPosition, or after a refill left the file up to 64
    // KiB ahead of the logical position.
    if (FFilePosition != FReadPosition)
      FFilePosition = FImageStream->Seek(static_cast<int32_t>(FReadPosition), runtime::soBeginning);
    if (count - done >= kReadBufferSize) {
      // Large reads (entry data) go straight to the caller.
      const int32_t n = FImageStream->Read(buffer + done, count - done);
      if (n <= 0) break;
      FFilePosition += n;
      FReadPosition += n;
      done += n;
      continue;
    }
    FReadBuffer.resize(kReadBufferSize);
    FBufferStart = FReadPosition;
    FBufferLength = 0;
    const int32_t n = FImageStream->Read(FReadBuffer.data(), kReadBufferSize);
    // A failed refill leaves FBufferLength at 0, so the buffer holds nothing and the call returns
    // what it had.
    if (n <= 0) break;
    FBufferLength = n;
    FFilePosition += n;
  }
  return done;
}

int32_t TAbSpanStream::Read(void* buffer, int32_t count) {
  // A stream opened for writing has nothing to give, and moving it to another image
  // would reopen (and so truncate) the image being written.
  if (FDirection == sdWriting) return 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  if (FIgnoreSpanning) return FImageStream && count > 0 ? readImage(bytes, count) : 0;
  // The next image is requested only when a call starts at the end of the current one. A single
  // Read never joins two images, so callers loop over short reads.
  if (count > 0 && (!FImageStream || FReadPosition >= FReadImageSize)) {
    // With no ImageRequest handler, the end of the image is the end of the stream.
    if (!ImageRequest) return 0;
    switchReadImage(FImageIndex + 1);
  }
  return FImageStream && count > 0 ? readImage(bytes, count) : 0;
}

int32_t TAbSpanStream::Size() {
  if (!FImageStream) return 0;
  // A reading stream answers from the cached size; a writing stream asks the file.
  return FDirection == sdReading ? static_cast<int32_t>(FReadImageSize) : FImageStream->Size();
}

int32_t TAbSpanStream::Seek(int32_t offset, runtime::TSeekOrigin origin) {
  if (!FImageStream) return 0;
  // A writing stream does not move; it only reports where the file stands.
  if (FDirection == sdWriting) return FImageStream->Position();
  const int64_t p0 = FReadPosition;
  const int64_t size = FReadImageSize;
  int64_t target = p0;
  switch (origin) {
    case runtime::soBeginning: target = offset; break;
    case runtime::soCurrent: target = p0 + offset; break;
    case runtime::soEnd: target = size + offset; break;
  }
  if (FIgnoreSpanning) target = std::clamp<int64_t>(target, 0, size);
  if (target >= 0 && target <= size) return static_cast<int32_t>(FReadPosition = target);
  if (!ImageRequest) return static_cast<int32_t>(p0);
  // Outside the image: move one image forward or back and land inside it, counting
  // the overshoot from the boundary that was crossed. Before the first image there
  // is nothing to ask for.
  if (target > size) {
    // A seek crosses at most one image. With an image of 1000 bytes at position 900, Seek(300,
    // soCurrent) targets 1200, opens the next image and lands at 200, clamped to that image's
    // size.
    switchReadImage(FImageIndex + 1);
    FReadPosition = std::clamp<int64_t>(target - size, 0, FReadImageSize);
    return static_cast<int32_t>(FReadPosition);
  }
  if (FImageIndex == 0) return static_cast<int32_t>(FReadPosition = 0);
  switchReadImage(FImageIndex - 1);
  // A target of -50 with a previous image of 800 bytes lands at 750.
  FReadPosition = std::clamp<int64_t>(FReadImageSize + target, 0, FReadImageSize);
  return static_cast<int32_t>(FReadPosition);
}

int32_t TAbSpanStream::roomLeft() {
  if (FMediaKind == mkRemovable) {
    const int64_t limit = FImageLimit == 0 ? kMaxInt32 : FImageLimit;
    // Removable media is limited by both the image limit and the drive's free space. Fixed media
    // with a limit counts this image's written bytes, which can go negative; callers clamp that to
    // 0.
    return static_cast<int32_t>(std::min<int64_t>(limit, FreeSpaceOnDrive(FCurrentImageName)));
  }
  if (FImageLimit != 0) return FImageLimit - FImageBytesWritten;
  return static_cast<int32_t>(FreeSpaceOnDrive(FCurrentImageName));
}

bool TAbSpanStream::nextImage() {
  FImageStream.reset();
  if (!ImageRequest) return false;
  std::string proposed = FMediaKind == mkFixed ? NextImageName() : FCurrentImageName;
  // The handler gets a fresh copy of the proposed name on every try. The request is repeated until
  // the media is ready or the request is cancelled. FImageIndex advances only on success.
  const int32_t number = FMediaKind == mkFixed ? FImageIndex + 1 : FImageIndex + 3;
  for (;;) {
    std::string name = proposed;
    FRequestCancelled = false;
    ImageRequest(*this, number, name, FRequestCancelled);
    if (FRequestCancelled) return false;
    if (!MediaReady(name)) continue;
    FCurrentImageName = name;
    ++FImageIndex;
    FImageBytesWritten = 0;
    if (FOpenMode != runtime::fmCreate) {
      // An existing image is first cut to nothing by a throwaway fmCreate stream, then reopened in
      // the stream's own mode.
      runtime::TFileStream created(name, runtime::fmCreate);  // an existing image starts over
    }
    FImageStream = std::make_unique<runtime::TFileStream>(name, FOpenMode);
    return true;
  }
}

int32_t TAbSpanStream::Write(const void* buffer, int32_t count) {
  if (FDirection == sdReading || !FImageStream || count <= 0) return 0;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  int32_t written = 0;
  if (FMediaKind == mkFixed && FImageLimit == 0) {
    written = FImageStream->Write(bytes, count);
  } else {
    int32_t room = roomLeft();
    // When count equals room, the whole count is written on the second path and the loop never
    // runs. With room 100 and count 250 on 100-byte images, the writes are 100, 100 and then 50
    // across three images.
    if (count < room) {
      written = FImageStream->Write(bytes, count);
      FImageBytesWritten += written;
    } else {
      int32_t part = std::max(room, 0);
      written = part > 0 ? FImageStream->Write(bytes, part) : 0;
      FImageBytesWritten += written;
      while (written < count) {
        if (!nextImage()) break;
        part = std::min(count - written, std::max(roomLeft(), 0));
        if (part <= 0) break;
        const int32_t done = FImageStream->Write(bytes + written, part);
        FImageBytesWritten += done;
        written += done;
        if (done < part) break;
      }
    }
  }
  FWrittenOverall += written;
  if (WriteProgress) {
    bool abort = false;
    WriteProgress(static_cast<uint8_t>(PercentOf(FWrittenOverall, FTotalExpected)), abort);
    // An abort returns 0 even though the bytes are already in the images.
    if (abort) return 0;
  }
  return written;
}

void TAbSpanStream::SetSize(int32_t newSize) {
  if (!FImageStream) return;
  if (FDirection == sdReading) {
    // The file is about to change under the cache: put it where the cache says
    // the stream stands, and measure it again afterwards.
    FImageStream->Seek(static_cast<int32_t>(FReadPosition), runtime::soBeginning);
  }
  if (newSize == 0) {
    FImageStream->SetSize(0);
  } else {
    // The new size is capped at the current size plus the drive's free space, and a negative cap
    // becomes 0.
    const int64_t limit = int64_t{FImageStream->Size()} + FreeSpaceOnDrive(FCurrentImageName);
    FImageStream->SetSize(static_cast<int32_t>(std::min<int64_t>(newSize, std::max<int64_t>(limit, 0))));
  }
  if (FDirection == sdReading) {
    // The file position after the size change, which may have moved if the file was cut below it,
    // becomes the cached read position.
    const int64_t position = FImageStream->Seek(0, runtime::soCurrent);
    resetReadCache();
    FReadPosition = position;
  }
}
