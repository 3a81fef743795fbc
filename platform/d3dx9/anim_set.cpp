// ID3DXKeyframedAnimationSet: scale, rotation and translation keys per
// animated frame, sampled at a position in seconds (rotations by slerp, the
// others linearly), and the sets built from a ".x" scene.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/com.h"
#include "d3d9/resource.h"
#include "d3dx9/anim.h"

namespace platform::anim {
namespace {

struct Track {
  std::string name;
  std::vector<D3DXKEY_VECTOR3> scale;
  std::vector<D3DXKEY_QUATERNION> rotation;
  std::vector<D3DXKEY_VECTOR3> translation;
};

// Index of the last key at or before t (keys are sorted by time); 0 before the first.
template <class Key>
std::size_t KeyAtOrBefore(const std::vector<Key>& keys, float t) {
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.Time; });
  return it == keys.begin() ? 0 : static_cast<std::size_t>(it - keys.begin()) - 1;
}

template <class Key>
float Fraction(const std::vector<Key>& keys, std::size_t i, float t) {
  if (i + 1 >= keys.size()) return 0.0f;
  const float span = keys[i + 1].Time - keys[i].Time;
  if (span <= 0.0f) return 0.0f;
  return std::clamp((t - keys[i].Time) / span, 0.0f, 1.0f);
}

D3DXVECTOR3 SampleVector(const std::vector<D3DXKEY_VECTOR3>& keys, float t, const D3DXVECTOR3& none) {
  if (keys.empty()) return none;
  const std::size_t i = KeyAtOrBefore(keys, t);
  const float s = Fraction(keys, i, t);
  if (s <= 0.0f) return keys[i].Value;
  D3DXVECTOR3 out;
  D3DXVec3Lerp(&out, &keys[i].Value, &keys[i + 1].Value, s);
  return out;
}

D3DXQUATERNION SampleRotation(const std::vector<D3DXKEY_QUATERNION>& keys, float t) {
  if (keys.empty()) return D3DXQUATERNION(0, 0, 0, 1);
  const std::size_t i = KeyAtOrBefore(keys, t);
  const float s = Fraction(keys, i, t);
  if (s <= 0.0f) return keys[i].Value;
  D3DXQUATERNION out;
  D3DXQuaternionSlerp(&out, &keys[i].Value, &keys[i + 1].Value, s);
  return out;
}

class KeyframedSet final : public ComObject<ID3DXKeyframedAnimationSet> {
 public:
  KeyframedSet(std::string name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback)
      : name_(std::move(name)), ticks_(ticksPerSecond), playback_(playback) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return d3d9::AnswerQuery(static_cast<ID3DXKeyframedAnimationSet*>(this), riid, ppv,
                             {&IID_ID3DXAnimationSet, &IID_ID3DXKeyframedAnimationSet});
  }

  // ID3DXAnimationSet
  LPCSTR GetName() override { return name_.c_str(); }
  DOUBLE GetPeriod() override {
    float last = 0.0f;
    for (const Track& t : tracks_) {
      if (!t.scale.empty()) last = std::max(last, t.scale.back().Time);
      if (!t.rotation.empty()) last = std::max(last, t.rotation.back().Time);
      if (!t.translation.empty()) last = std::max(last, t.translation.back().Time);
    }
    return ticks_ > 0.0 ? last / ticks_ : 0.0;
  }
  DOUBLE GetPeriodicPosition(DOUBLE position) override {
    const double period = GetPeriod();
    if (!(period > 0.0) || !std::isfinite(position)) return 0.0;
    switch (playback_) {
      case D3DXPLAY_ONCE:
        return std::clamp(position, 0.0, period);
      case D3DXPLAY_PINGPONG: {
        const double m = std::fmod(std::fabs(position), 2.0 * period);
        return m > period ? 2.0 * period - m : m;
      }
      default: {
        const double m = std::fmod(position, period);
        return m < 0.0 ? m + period : m;
      }
    }
  }
  UINT GetNumAnimations() override { return static_cast<UINT>(tracks_.size()); }
  HRESULT GetAnimationNameByIndex(UINT index, LPCSTR* ppName) override {
    if (!ppName || index >= tracks_.size()) return D3DERR_INVALIDCALL;
    *ppName = tracks_[index].name.c_str();
    return S_OK;
  }
  HRESULT GetAnimationIndexByName(LPCSTR pName, UINT* pIndex) override {
    if (!pName || !pIndex) return D3DERR_INVALIDCALL;
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
      if (tracks_[i].name == pName) {
        *pIndex = static_cast<UINT>(i);
        return S_OK;
      }
    }
    return D3DERR_NOTFOUND;
  }
  HRESULT GetSRT(DOUBLE periodicPosition, UINT animation, D3DXVECTOR3* pScale, D3DXQUATERNION* pRotation,
                 D3DXVECTOR3* pTranslation) override {
    if (animation >= tracks_.size()) return D3DERR_INVALIDCALL;
    const Track& tr = tracks_[animation];
    const float t = static_cast<float>(periodicPosition * ticks_);
    if (pScale) *pScale = SampleVector(tr.scale, t, D3DXVECTOR3(1, 1, 1));
    if (pRotation) *pRotation = SampleRotation(tr.rotation, t);
    if (pTranslation) *pTranslation = SampleVector(tr.translation, t, D3DXVECTOR3(0, 0, 0));
    return S_OK;
  }
  HRESULT GetCallback(DOUBLE position, DWORD flags, DOUBLE* pCallbackPosition, LPVOID* ppCallbackData) override {
    // The next callback key at or after position, within one period.
    if (callbacks_.empty() || !(ticks_ > 0.0)) return D3DERR_NOTFOUND;
    const double period = GetPeriod();
    const double local = GetPeriodicPosition(position);
    const double base = position - local;
    const bool excluding = (flags & D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION) != 0;
    for (int lap = 0; lap < 2; ++lap) {
      for (const D3DXKEY_CALLBACK& k : callbacks_) {
        const double at = k.Time / ticks_ + lap * period;
        if (at > local || (!excluding && at == local)) {
          if (pCallbackPosition) *pCallbackPosition = base + at;
          if (ppCallbackData) *ppCallbackData = k.pCallbackData;
          return S_OK;
        }
      }
      if (playback_ != D3DXPLAY_LOOP || !(period > 0.0)) break;
    }
    return D3DERR_NOTFOUND;
  }

  // ID3DXKeyframedAnimationSet
  D3DXPLAYBACK_TYPE GetPlaybackType() override { return playback_; }
  DOUBLE GetSourceTicksPerSecond() override { return ticks_; }

  UINT GetNumScaleKeys(UINT a) override { return a < tracks_.size() ? Count(tracks_[a].scale) : 0; }
  HRESULT GetScaleKeys(UINT a, LPD3DXKEY_VECTOR3 p) override { return GetAll(a, &Track::scale, p); }
  HRESULT GetScaleKey(UINT a, UINT k, LPD3DXKEY_VECTOR3 p) override { return GetOne(a, k, &Track::scale, p); }
  HRESULT SetScaleKey(UINT a, UINT k, LPD3DXKEY_VECTOR3 p) override { return SetOne(a, k, &Track::scale, p); }

  UINT GetNumRotationKeys(UINT a) override { return a < tracks_.size() ? Count(tracks_[a].rotation) : 0; }
  HRESULT GetRotationKeys(UINT a, LPD3DXKEY_QUATERNION p) override { return GetAll(a, &Track::rotation, p); }
  HRESULT GetRotationKey(UINT a, UINT k, LPD3DXKEY_QUATERNION p) override {
    return GetOne(a, k, &Track::rotation, p);
  }
  HRESULT SetRotationKey(UINT a, UINT k, LPD3DXKEY_QUATERNION p) override {
    return SetOne(a, k, &Track::rotation, p);
  }

  UINT GetNumTranslationKeys(UINT a) override { return a < tracks_.size() ? Count(tracks_[a].translation) : 0; }
  HRESULT GetTranslationKeys(UINT a, LPD3DXKEY_VECTOR3 p) override { return GetAll(a, &Track::translation, p); }
  HRESULT GetTranslationKey(UINT a, UINT k, LPD3DXKEY_VECTOR3 p) override {
    return GetOne(a, k, &Track::translation, p);
  }
  HRESULT SetTranslationKey(UINT a, UINT k, LPD3DXKEY_VECTOR3 p) override {
    return SetOne(a, k, &Track::translation, p);
  }

  UINT GetNumCallbackKeys() override { return Count(callbacks_); }
  HRESULT GetCallbackKeys(LPD3DXKEY_CALLBACK p) override {
    if (!p) return D3DERR_INVALIDCALL;
    std::copy(callbacks_.begin(), callbacks_.end(), p);
    return S_OK;
  }
  HRESULT GetCallbackKey(UINT k, LPD3DXKEY_CALLBACK p) override {
    if (!p || k >= callbacks_.size()) return D3DERR_INVALIDCALL;
    *p = callbacks_[k];
    return S_OK;
  }
  HRESULT SetCallbackKey(UINT k, LPD3DXKEY_CALLBACK p) override {
    if (!p || k >= callbacks_.size()) return D3DERR_INVALIDCALL;
    callbacks_[k] = *p;
    return S_OK;
  }

  HRESULT UnregisterScaleKey(UINT a, UINT k) override { return Erase(a, k, &Track::scale); }
  HRESULT UnregisterRotationKey(UINT a, UINT k) override { return Erase(a, k, &Track::rotation); }
  HRESULT UnregisterTranslationKey(UINT a, UINT k) override { return Erase(a, k, &Track::translation); }

  HRESULT RegisterAnimationSRTKeys(LPCSTR pName, UINT numScale, UINT numRotation, UINT numTranslation,
                                   const D3DXKEY_VECTOR3* pScale, const D3DXKEY_QUATERNION* pRotation,
                                   const D3DXKEY_VECTOR3* pTranslation, DWORD* pIndex) override {
    if (!pName || (numScale && !pScale) || (numRotation && !pRotation) || (numTranslation && !pTranslation))
      return D3DERR_INVALIDCALL;
    if (tracks_.size() >= capacity_) return D3DERR_INVALIDCALL;
    try {
      Track t;
      t.name = pName;
      t.scale.assign(pScale, pScale + numScale);
      t.rotation.assign(pRotation, pRotation + numRotation);
      t.translation.assign(pTranslation, pTranslation + numTranslation);
      SortKeys(&t.scale);
      SortKeys(&t.rotation);
      SortKeys(&t.translation);
      tracks_.push_back(std::move(t));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (pIndex) *pIndex = static_cast<DWORD>(tracks_.size() - 1);
    return S_OK;
  }
  HRESULT Compress(DWORD, FLOAT, LPD3DXFRAME, LPD3DXBUFFER* ppCompressedData) override {
    if (ppCompressedData) *ppCompressedData = nullptr;
    return E_NOTIMPL;
  }
  HRESULT UnregisterAnimation(UINT index) override {
    if (index >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_.erase(tracks_.begin() + index);
    return S_OK;
  }

  void SetCapacity(UINT n) { capacity_ = n; }
  HRESULT SetCallbacks(const D3DXKEY_CALLBACK* keys, UINT n) {
    try {
      callbacks_.assign(keys, keys + n);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    SortKeys(&callbacks_);
    return S_OK;
  }

 private:
  template <class V>
  static UINT Count(const V& v) {
    return static_cast<UINT>(v.size());
  }
  template <class Key>
  static void SortKeys(std::vector<Key>* keys) {
    std::stable_sort(keys->begin(), keys->end(), [](const Key& a, const Key& b) { return a.Time < b.Time; });
  }
  template <class Key>
  HRESULT GetAll(UINT a, std::vector<Key> Track::*member, Key* out) {
    if (!out || a >= tracks_.size()) return D3DERR_INVALIDCALL;
    const auto& keys = tracks_[a].*member;
    std::copy(keys.begin(), keys.end(), out);
    return S_OK;
  }
  template <class Key>
  HRESULT GetOne(UINT a, UINT k, std::vector<Key> Track::*member, Key* out) {
    if (!out || a >= tracks_.size() || k >= (tracks_[a].*member).size()) return D3DERR_INVALIDCALL;
    *out = (tracks_[a].*member)[k];
    return S_OK;
  }
  template <class Key>
  HRESULT SetOne(UINT a, UINT k, std::vector<Key> Track::*member, const Key* in) {
    if (!in || a >= tracks_.size() || k >= (tracks_[a].*member).size()) return D3DERR_INVALIDCALL;
    (tracks_[a].*member)[k] = *in;
    return S_OK;
  }
  template <class Key>
  HRESULT Erase(UINT a, UINT k, std::vector<Key> Track::*member) {
    if (a >= tracks_.size() || k >= (tracks_[a].*member).size()) return D3DERR_INVALIDCALL;
    auto& keys = tracks_[a].*member;
    keys.erase(keys.begin() + k);
    return S_OK;
  }

  std::string name_;
  double ticks_;
  D3DXPLAYBACK_TYPE playback_;
  UINT capacity_ = 0;
  std::vector<Track> tracks_;
  std::vector<D3DXKEY_CALLBACK> callbacks_;
};

D3DXVECTOR3 Vec(const float* v) { return D3DXVECTOR3(v[0], v[1], v[2]); }

}  // namespace

HRESULT CreateKeyframedSet(const xfile::AnimationSet& set, double ticksPerSecond,
                           ID3DXKeyframedAnimationSet** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  ID3DXKeyframedAnimationSet* created = nullptr;
  HRESULT hr = D3DXCreateKeyframedAnimationSet(set.name.c_str(), ticksPerSecond, D3DXPLAY_LOOP,
                                               static_cast<UINT>(set.animations.size()), 0, nullptr, &created);
  if (FAILED(hr)) return hr;
  try {
    for (const xfile::Animation& anim : set.animations) {
      std::vector<D3DXKEY_VECTOR3> scale, translation;
      std::vector<D3DXKEY_QUATERNION> rotation;
      for (const xfile::AnimationKey& key : anim.keys) {
        std::size_t at = 0;
        for (std::size_t k = 0; k < key.times.size(); ++k) {
          const float* v = key.values.data() + at;
          const std::uint32_t n = key.valueCounts[k];
          at += n;
          const float time = static_cast<float>(key.times[k]);
          if (key.keyType == 0 && n >= 4) {
            // The file keeps (w, x, y, z) of the inverse rotation (its frame matrices agree
            // with the conjugate); D3DX keys hold the rotation itself.
            rotation.push_back({time, D3DXQUATERNION(-v[1], -v[2], -v[3], v[0])});
          } else if (key.keyType == 1 && n >= 3) {
            scale.push_back({time, Vec(v)});
          } else if (key.keyType == 2 && n >= 3) {
            translation.push_back({time, Vec(v)});
          } else if ((key.keyType == 3 || key.keyType == 4) && n >= 16) {
            D3DXMATRIX m(v);
            D3DXVECTOR3 s(1, 1, 1), t(0, 0, 0);
            D3DXQUATERNION q(0, 0, 0, 1);
            D3DXMatrixDecompose(&s, &q, &t, &m);
            scale.push_back({time, s});
            rotation.push_back({time, q});
            translation.push_back({time, t});
          }
        }
      }
      hr = created->RegisterAnimationSRTKeys(anim.frameName.c_str(), static_cast<UINT>(scale.size()),
                                             static_cast<UINT>(rotation.size()),
                                             static_cast<UINT>(translation.size()), scale.data(),
                                             rotation.data(), translation.data(), nullptr);
      if (FAILED(hr)) break;
    }
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) {
    created->Release();
    return hr;
  }
  *out = created;
  return S_OK;
}

}  // namespace platform::anim

HRESULT WINAPI D3DXCreateKeyframedAnimationSet(LPCSTR pName, DOUBLE TicksPerSecond, D3DXPLAYBACK_TYPE Playback,
                                               UINT NumAnimations, UINT NumCallbackKeys,
                                               const D3DXKEY_CALLBACK* pCallbackKeys,
                                               LPD3DXKEYFRAMEDANIMATIONSET* ppAnimationSet) {
  if (!ppAnimationSet) return D3DERR_INVALIDCALL;
  *ppAnimationSet = nullptr;
  if (!pName || !(TicksPerSecond > 0.0) || (NumCallbackKeys && !pCallbackKeys)) return D3DERR_INVALIDCALL;
  platform::anim::KeyframedSet* set = nullptr;
  try {
    set = new platform::anim::KeyframedSet(pName, TicksPerSecond, Playback);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  set->SetCapacity(NumAnimations);
  if (HRESULT hr = set->SetCallbacks(pCallbackKeys, NumCallbackKeys); FAILED(hr)) {
    set->Release();
    return hr;
  }
  *ppAnimationSet = set;
  return S_OK;
}
