// Every interface pointer has one owner slot: releasing it means calling
// Release when it is set and then clearing the slot.
#pragma once

template <class T>
inline void SafeRelease(T*& p) {
  if (p != 0) {
    p->Release();
    p = 0;
  }
}
