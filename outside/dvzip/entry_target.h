// Where an entry's bytes are put as they are unpacked: straight into the
// receiver's own buffer, which saves copying them on the way.
#pragma once

#include <cstddef>

namespace dvzip {

class EntryTarget {
 public:
  // The free part of the receiver's buffer; never empty.
  virtual unsigned char* Room(size_t& size) = 0;
  // Takes the first n bytes written into Room(); false stops the unpacking.
  virtual bool Filled(size_t n) = 0;

 protected:
  ~EntryTarget() = default;
};

}  // namespace dvzip
