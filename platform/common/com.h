// Reference counting shared by every COM object of the layer.
#pragma once

#include <unknwn.h>

namespace platform {

// A COM object implementing one or more interfaces (each derived from
// IUnknown). It starts with one reference, owned by whoever created it, and
// deletes itself when the last reference is released. Each class answers
// QueryInterface itself; a successful answer adds a reference (AddRef).
template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() = default;

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  ULONG RefCount() const { return refs_; }

 private:
  ULONG refs_ = 1;
};

}  // namespace platform
