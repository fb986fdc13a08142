// A picture's pixels decoded whole into memory, for the code that turns picture bytes into
// pixels with libvips: a file cut short or damaged in its pixels is refused every time.
//
// libvips decodes lazily, and an operation that pulls the pixels on worker threads (a save, an
// average, a copy to memory) sometimes reports success although the decoder failed in one of its
// workers, leaving grey or blank rows in what it wrote. Reading the strips in order through one
// region keeps every decoding step on the calling thread, where the decoder's failure is the
// answer; what follows then reads only memory.
#pragma once

#include <vips/vips.h>

#include <string_view>

#include "common/result.h"
#include "pictures/picture_convert.h"

namespace tavlen::pictures {

// Owns one reference to a libvips image.
class VipsImageRef {
 public:
  VipsImageRef() = default;
  explicit VipsImageRef(VipsImage* image) : image_(image) {}
  VipsImageRef(VipsImageRef&& other) noexcept : image_(other.image_) { other.image_ = nullptr; }
  VipsImageRef& operator=(VipsImageRef&& other) noexcept {
    if (this != &other) {
      reset(other.image_);
      other.image_ = nullptr;
    }
    return *this;
  }
  VipsImageRef(const VipsImageRef&) = delete;
  VipsImageRef& operator=(const VipsImageRef&) = delete;
  ~VipsImageRef() { reset(); }

  VipsImage* get() const { return image_; }
  VipsImage* operator->() const { return image_; }
  explicit operator bool() const { return image_ != nullptr; }
  // Gives up the reference to the caller.
  VipsImage* release() {
    VipsImage* image = image_;
    image_ = nullptr;
    return image;
  }
  void reset(VipsImage* image = nullptr) {
    if (image_) g_object_unref(image_);
    image_ = image;
  }

 private:
  VipsImage* image_ = nullptr;
};

// Every pixel of `pipeline` read top to bottom on the calling thread into a new image in memory
// that keeps its interpretation and resolution. The error is libvips' message (the decoder's,
// when a strip could not be decoded); its error buffer is left clear.
tavlen::Result<VipsImageRef> read_into_memory(VipsImage* pipeline);

// How `decode_picture` reads.
struct DecodeLimits {
  // The decoder's level of failure: a file cut short fails from `VIPS_FAIL_ON_TRUNCATED` up.
  VipsFailOn fail_on = VIPS_FAIL_ON_TRUNCATED;
  // Whether a picture whose header claims more than the store takes (`fits_the_store`) is refused
  // before any pixel is read; the pictures the window draws itself are not held to it.
  bool store_size = true;
};

// Picture bytes opened by the one loader their leading bytes name, read in order and decoded
// whole into memory. The error is libvips' message or the refusal's sentence.
tavlen::Result<VipsImageRef> decode_picture(std::string_view bytes, PictureOrigin origin = PictureOrigin::book,
                                            DecodeLimits limits = {});

// The same bytes opened as `decode_picture` opens them, with only the header read: a caller that
// looks at the size first hands the image to `read_into_memory` then, so the bytes are parsed
// once (a drawing's markup is parsed whole when it is opened).
tavlen::Result<VipsImageRef> open_for_decode(std::string_view bytes, PictureOrigin origin = PictureOrigin::book,
                                             DecodeLimits limits = {});

}  // namespace tavlen::pictures
