// Whether a picture's bytes decode whole: the check that tells a sound picture from one cut short.
#pragma once

#include <string_view>

namespace tavlen::pictures {

// True when libvips reads the bytes as a picture and every one of its pixels decodes; a file cut
// short or damaged in its pixels answers false. The same bytes always give the same answer: the
// pixels are read in order on the calling thread, so no worker thread can lose a decoder's error.
bool decodes_whole(std::string_view bytes);

}  // namespace tavlen::pictures
