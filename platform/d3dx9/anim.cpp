// ID3DXAnimationController: animation sets played on tracks, blended by
// weight into the registered outputs, with keyed track events on a global
// time line. Clones share the sets and the outputs and own the rest.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "common/com.h"
#include "d3d9/resource.h"
#include "d3dx9/anim.h"

namespace platform::anim {
namespace {

struct OutputSlot {
  std::string name;
  D3DXMATRIX* matrix;
  D3DXVECTOR3* scale;
  D3DXQUATERNION* rotation;
  D3DXVECTOR3* translation;
};

struct TrackState {
  ID3DXAnimationSet* set = nullptr;
  D3DXTRACK_DESC desc{D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, FALSE};
};

struct Event {
  D3DXEVENTHANDLE handle = 0;
  D3DXEVENT_DESC desc{};
  bool running = false;
  float from = 0.0f;  // the value when a transition started
};

// Which animation of a set drives each output; -1 for none.
struct SetBinding {
  ID3DXAnimationSet* set;
  UINT animations;
  std::vector<int> byOutput;
};

// Weighted sum of scale, rotation and translation.
struct Blend {
  float weight = 0.0f;
  D3DXVECTOR3 scale{0, 0, 0}, translation{0, 0, 0};
  D3DXQUATERNION rotation{0, 0, 0, 1};

  void Add(float w, const D3DXVECTOR3& s, const D3DXQUATERNION& q, const D3DXVECTOR3& t) {
    const float total = weight + w;
    if (weight == 0.0f) {
      rotation = q;
    } else if (total != 0.0f) {
      D3DXQuaternionSlerp(&rotation, &rotation, &q, w / total);
    }
    scale += s * w;
    translation += t * w;
    weight = total;
  }
  // Divides by the weight sum (decision: weights of the contributing tracks are normalised).
  void Normalise() {
    scale /= weight;
    translation /= weight;
    D3DXQuaternionNormalize(&rotation, &rotation);
  }
};

// Tracks are allocated up front; more than this is taken as a failed allocation.
constexpr UINT kTrackLimit = 4096;

float Ease(D3DXTRANSITION_TYPE type, float s) {
  return type == D3DXTRANSITION_EASEINEASEOUT ? s * s * (3.0f - 2.0f * s) : s;
}

class Controller final : public ComObject<ID3DXAnimationController> {
 public:
  Controller(UINT outputs, UINT sets, UINT tracks, UINT events)
      : maxOutputs_(outputs), maxSets_(sets), maxEvents_(events), tracks_(tracks) {
    if (!tracks_.empty()) tracks_[0].desc.Enable = TRUE;
  }
  ~Controller() override {
    for (TrackState& t : tracks_)
      if (t.set) t.set->Release();
    for (ID3DXAnimationSet* s : sets_) s->Release();
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return d3d9::AnswerQuery(static_cast<ID3DXAnimationController*>(this), riid, ppv,
                             {&IID_ID3DXAnimationController});
  }

  UINT GetMaxNumAnimationOutputs() override { return maxOutputs_; }
  UINT GetMaxNumAnimationSets() override { return maxSets_; }
  UINT GetMaxNumTracks() override { return static_cast<UINT>(tracks_.size()); }
  UINT GetMaxNumEvents() override { return maxEvents_; }

  HRESULT RegisterAnimationOutput(LPCSTR pName, D3DXMATRIX* pMatrix, D3DXVECTOR3* pScale,
                                  D3DXQUATERNION* pRotation, D3DXVECTOR3* pTranslation) override {
    if (!pName || outputs_.size() >= maxOutputs_) return D3DERR_INVALIDCALL;
    try {
      outputs_.push_back({pName, pMatrix, pScale, pRotation, pTranslation});
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    bindings_.clear();
    return S_OK;
  }

  HRESULT RegisterAnimationSet(LPD3DXANIMATIONSET pAnimSet) override {
    if (!pAnimSet || sets_.size() >= maxSets_ || std::count(sets_.begin(), sets_.end(), pAnimSet))
      return D3DERR_INVALIDCALL;
    try {
      sets_.push_back(pAnimSet);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    pAnimSet->AddRef();
    return S_OK;
  }
  HRESULT UnregisterAnimationSet(LPD3DXANIMATIONSET pAnimSet) override {
    auto it = std::find(sets_.begin(), sets_.end(), pAnimSet);
    if (!pAnimSet || it == sets_.end()) return D3DERR_INVALIDCALL;
    sets_.erase(it);
    Unbind(pAnimSet);
    pAnimSet->Release();
    return S_OK;
  }
  UINT GetNumAnimationSets() override { return static_cast<UINT>(sets_.size()); }
  HRESULT GetAnimationSet(UINT index, LPD3DXANIMATIONSET* pp) override {
    if (!pp) return D3DERR_INVALIDCALL;
    *pp = nullptr;
    if (index >= sets_.size()) return D3DERR_INVALIDCALL;
    *pp = sets_[index];
    (*pp)->AddRef();
    return S_OK;
  }
  HRESULT GetAnimationSetByName(LPCSTR szName, LPD3DXANIMATIONSET* pp) override {
    if (!pp) return D3DERR_INVALIDCALL;
    *pp = nullptr;
    if (!szName) return D3DERR_INVALIDCALL;
    for (ID3DXAnimationSet* s : sets_) {
      const char* name = s->GetName();
      if (name && std::string(name) == szName) {
        *pp = s;
        s->AddRef();
        return S_OK;
      }
    }
    return D3DERR_NOTFOUND;
  }

  HRESULT AdvanceTime(DOUBLE dt, LPD3DXANIMATIONCALLBACKHANDLER handler) override {
    if (!std::isfinite(dt)) return D3DERR_INVALIDCALL;
    time_ += dt;
    RunEvents();
    for (UINT i = 0; i < tracks_.size(); ++i) {
      TrackState& t = tracks_[i];
      if (!t.desc.Enable) continue;
      const double from = t.desc.Position;
      t.desc.Position += dt * t.desc.Speed;
      if (handler && t.set) Callbacks(i, from, t.desc.Position, handler);
    }
    WriteOutputs();
    return S_OK;
  }
  HRESULT ResetTime() override {
    // Pending events keep their schedule relative to now.
    for (Event& e : events_) e.desc.StartTime -= time_;
    time_ = 0.0;
    return S_OK;
  }
  DOUBLE GetTime() override { return time_; }

  HRESULT SetTrackAnimationSet(UINT track, LPD3DXANIMATIONSET pAnimSet) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    if (pAnimSet) pAnimSet->AddRef();
    if (ID3DXAnimationSet* old = tracks_[track].set) {
      if (old != pAnimSet) Unbind(old);  // its address may later belong to another set
      old->Release();
    }
    tracks_[track].set = pAnimSet;
    return S_OK;
  }
  HRESULT GetTrackAnimationSet(UINT track, LPD3DXANIMATIONSET* pp) override {
    if (!pp) return D3DERR_INVALIDCALL;
    *pp = nullptr;
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    *pp = tracks_[track].set;
    if (*pp) (*pp)->AddRef();
    return S_OK;
  }
  HRESULT SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_[track].desc.Priority = priority;
    return S_OK;
  }
  HRESULT SetTrackSpeed(UINT track, FLOAT speed) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_[track].desc.Speed = speed;
    return S_OK;
  }
  HRESULT SetTrackWeight(UINT track, FLOAT weight) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_[track].desc.Weight = weight;
    return S_OK;
  }
  HRESULT SetTrackPosition(UINT track, DOUBLE position) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_[track].desc.Position = position;
    return S_OK;
  }
  HRESULT SetTrackEnable(UINT track, BOOL enable) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_[track].desc.Enable = enable ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT SetTrackDesc(UINT track, LPD3DXTRACK_DESC pDesc) override {
    if (track >= tracks_.size() || !pDesc) return D3DERR_INVALIDCALL;
    tracks_[track].desc = *pDesc;
    return S_OK;
  }
  HRESULT GetTrackDesc(UINT track, LPD3DXTRACK_DESC pDesc) override {
    if (track >= tracks_.size() || !pDesc) return D3DERR_INVALIDCALL;
    *pDesc = tracks_[track].desc;
    return S_OK;
  }

  HRESULT SetPriorityBlend(FLOAT w) override {
    priorityBlend_ = w;
    return S_OK;
  }
  FLOAT GetPriorityBlend() override { return priorityBlend_; }

  D3DXEVENTHANDLE KeyTrackSpeed(UINT track, FLOAT speed, DOUBLE start, DOUBLE duration,
                                D3DXTRANSITION_TYPE transition) override {
    if (track >= tracks_.size()) return 0;
    D3DXEVENT_DESC d = Desc(D3DXEVENT_TRACKSPEED, track, start, duration, transition);
    d.Speed = speed;
    return Key(d);
  }
  D3DXEVENTHANDLE KeyTrackWeight(UINT track, FLOAT weight, DOUBLE start, DOUBLE duration,
                                 D3DXTRANSITION_TYPE transition) override {
    if (track >= tracks_.size()) return 0;
    D3DXEVENT_DESC d = Desc(D3DXEVENT_TRACKWEIGHT, track, start, duration, transition);
    d.Weight = weight;
    return Key(d);
  }
  D3DXEVENTHANDLE KeyTrackPosition(UINT track, DOUBLE position, DOUBLE start) override {
    if (track >= tracks_.size()) return 0;
    D3DXEVENT_DESC d = Desc(D3DXEVENT_TRACKPOSITION, track, start, 0.0, D3DXTRANSITION_LINEAR);
    d.Position = position;
    return Key(d);
  }
  D3DXEVENTHANDLE KeyTrackEnable(UINT track, BOOL enable, DOUBLE start) override {
    if (track >= tracks_.size()) return 0;
    D3DXEVENT_DESC d = Desc(D3DXEVENT_TRACKENABLE, track, start, 0.0, D3DXTRANSITION_LINEAR);
    d.Enable = enable ? TRUE : FALSE;
    return Key(d);
  }
  D3DXEVENTHANDLE KeyPriorityBlend(FLOAT w, DOUBLE start, DOUBLE duration,
                                   D3DXTRANSITION_TYPE transition) override {
    D3DXEVENT_DESC d = Desc(D3DXEVENT_PRIORITYBLEND, 0, start, duration, transition);
    d.Weight = w;
    return Key(d);
  }

  HRESULT UnkeyEvent(D3DXEVENTHANDLE h) override {
    auto it = Find(h);
    if (it == events_.end()) return D3DERR_INVALIDCALL;
    events_.erase(it);
    return S_OK;
  }
  HRESULT UnkeyAllTrackEvents(UINT track) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    std::erase_if(events_, [track](const Event& e) {
      return e.desc.Type != D3DXEVENT_PRIORITYBLEND && e.desc.Track == track;
    });
    return S_OK;
  }
  HRESULT UnkeyAllPriorityBlends() override {
    std::erase_if(events_, [](const Event& e) { return e.desc.Type == D3DXEVENT_PRIORITYBLEND; });
    return S_OK;
  }

  D3DXEVENTHANDLE GetCurrentTrackEvent(UINT track, D3DXEVENT_TYPE type) override {
    for (const Event& e : events_)
      if (e.running && e.desc.Type == type && e.desc.Track == track && type != D3DXEVENT_PRIORITYBLEND)
        return e.handle;
    return 0;
  }
  D3DXEVENTHANDLE GetCurrentPriorityBlend() override {
    for (const Event& e : events_)
      if (e.running && e.desc.Type == D3DXEVENT_PRIORITYBLEND) return e.handle;
    return 0;
  }
  D3DXEVENTHANDLE GetUpcomingTrackEvent(UINT track, D3DXEVENTHANDLE h) override {
    return Upcoming(h, [track](const Event& e) {
      return e.desc.Type != D3DXEVENT_PRIORITYBLEND && e.desc.Track == track;
    });
  }
  D3DXEVENTHANDLE GetUpcomingPriorityBlend(D3DXEVENTHANDLE h) override {
    return Upcoming(h, [](const Event& e) { return e.desc.Type == D3DXEVENT_PRIORITYBLEND; });
  }
  HRESULT ValidateEvent(D3DXEVENTHANDLE h) override {
    return Find(h) == events_.end() ? D3DERR_INVALIDCALL : S_OK;
  }
  HRESULT GetEventDesc(D3DXEVENTHANDLE h, LPD3DXEVENT_DESC pDesc) override {
    auto it = Find(h);
    if (!pDesc || it == events_.end()) return D3DERR_INVALIDCALL;
    *pDesc = it->desc;
    return S_OK;
  }

  HRESULT CloneAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                   LPD3DXANIMATIONCONTROLLER* pp) override {
    if (!pp) return D3DERR_INVALIDCALL;
    *pp = nullptr;
    if (maxOutputs < outputs_.size() || maxSets < sets_.size()) return D3DERR_INVALIDCALL;
    if (maxTracks > kTrackLimit) return E_OUTOFMEMORY;
    Controller* c = nullptr;
    try {
      c = new Controller(maxOutputs, maxSets, maxTracks, maxEvents);
      c->outputs_ = outputs_;
      c->sets_ = sets_;
    } catch (const std::bad_alloc&) {
      delete c;
      return E_OUTOFMEMORY;
    }
    for (ID3DXAnimationSet* s : c->sets_) s->AddRef();
    // The clone starts where this controller stands, but with no pending events.
    for (std::size_t i = 0; i < c->tracks_.size() && i < tracks_.size(); ++i) {
      c->tracks_[i] = tracks_[i];
      if (c->tracks_[i].set) c->tracks_[i].set->AddRef();
    }
    c->time_ = time_;
    c->priorityBlend_ = priorityBlend_;
    *pp = c;
    return S_OK;
  }

 private:
  static D3DXEVENT_DESC Desc(D3DXEVENT_TYPE type, UINT track, double start, double duration,
                             D3DXTRANSITION_TYPE transition) {
    D3DXEVENT_DESC d{};
    d.Type = type;
    d.Track = track;
    d.StartTime = start;
    d.Duration = duration;
    d.Transition = transition;
    return d;
  }

  // The table is bounded: a full table refuses the event (handle 0).
  D3DXEVENTHANDLE Key(const D3DXEVENT_DESC& d) {
    if (events_.size() >= maxEvents_ || !std::isfinite(d.StartTime) || !std::isfinite(d.Duration)) return 0;
    Event e;
    e.handle = ++lastHandle_ ? lastHandle_ : ++lastHandle_;
    e.desc = d;
    // Kept in start order; equal starts run in the order they were keyed.
    auto at = std::upper_bound(events_.begin(), events_.end(), d.StartTime,
                               [](double t, const Event& x) { return t < x.desc.StartTime; });
    try {
      events_.insert(at, e);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    return e.handle;
  }

  std::vector<Event>::iterator Find(D3DXEVENTHANDLE h) {
    if (h == 0) return events_.end();
    return std::find_if(events_.begin(), events_.end(), [h](const Event& e) { return e.handle == h; });
  }

  template <class Pred>
  D3DXEVENTHANDLE Upcoming(D3DXEVENTHANDLE after, Pred pred) {
    auto it = events_.begin();
    if (after != 0) {
      it = Find(after);
      if (it == events_.end()) return 0;
      ++it;
    }
    for (; it != events_.end(); ++it)
      if (!it->running && pred(*it)) return it->handle;
    return 0;
  }

  float* Target(const D3DXEVENT_DESC& d) {
    if (d.Type == D3DXEVENT_PRIORITYBLEND) return &priorityBlend_;
    if (d.Track >= tracks_.size()) return nullptr;
    return d.Type == D3DXEVENT_TRACKSPEED ? &tracks_[d.Track].desc.Speed : &tracks_[d.Track].desc.Weight;
  }

  // Starts, runs and retires the events that are due at the current time.
  void RunEvents() {
    for (auto it = events_.begin(); it != events_.end();) {
      Event& e = *it;
      if (e.desc.StartTime > time_) break;
      bool done = true;
      switch (e.desc.Type) {
        case D3DXEVENT_TRACKPOSITION:
          if (e.desc.Track < tracks_.size()) tracks_[e.desc.Track].desc.Position = e.desc.Position;
          break;
        case D3DXEVENT_TRACKENABLE:
          if (e.desc.Track < tracks_.size()) tracks_[e.desc.Track].desc.Enable = e.desc.Enable;
          break;
        default: {
          float* value = Target(e.desc);
          if (!value) break;
          if (!e.running) {
            e.running = true;
            e.from = *value;
          }
          const double progress = e.desc.Duration > 0.0 ? (time_ - e.desc.StartTime) / e.desc.Duration : 1.0;
          const float to = e.desc.Type == D3DXEVENT_TRACKSPEED ? e.desc.Speed : e.desc.Weight;
          if (progress >= 1.0) {
            *value = to;
          } else {
            const float s = Ease(e.desc.Transition, static_cast<float>(std::max(progress, 0.0)));
            *value = e.from + (to - e.from) * s;
            done = false;
          }
        }
      }
      it = done ? events_.erase(it) : it + 1;
    }
  }

  void Callbacks(UINT track, double from, double to, LPD3DXANIMATIONCALLBACKHANDLER handler) {
    if (!(to > from)) return;
    ID3DXAnimationSet* set = tracks_[track].set;
    double at = from;
    DWORD flags = D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION;
    for (int guard = 0; guard < 256; ++guard) {
      double next = 0.0;
      LPVOID data = nullptr;
      if (FAILED(set->GetCallback(at, flags, &next, &data)) || next > to || !(next > at)) return;
      handler->HandleCallback(track, data);
      at = next;
    }
  }

  void Unbind(ID3DXAnimationSet* set) {
    std::erase_if(bindings_, [set](const SetBinding& b) { return b.set == set; });
  }

  const SetBinding& Bind(ID3DXAnimationSet* set) {
    const UINT n = set->GetNumAnimations();
    for (const SetBinding& b : bindings_)
      if (b.set == set && b.animations == n) return b;
    Unbind(set);
    SetBinding b{set, n, std::vector<int>(outputs_.size(), -1)};
    for (std::size_t o = 0; o < outputs_.size(); ++o) {
      UINT index = 0;
      if (SUCCEEDED(set->GetAnimationIndexByName(outputs_[o].name.c_str(), &index))) b.byOutput[o] = static_cast<int>(index);
    }
    bindings_.push_back(std::move(b));
    return bindings_.back();
  }

  void WriteOutputs() {
    if (outputs_.empty()) return;
    struct Active {
      ID3DXAnimationSet* set;
      const SetBinding* binding;
      double position;
      float weight;
      bool high;
    };
    std::vector<Active> active;
    for (const TrackState& t : tracks_) {
      if (!t.desc.Enable || !t.set || t.desc.Weight == 0.0f) continue;
      // A negative weight (keyed with a negative speed, to play backwards)
      // blends by its size: the pose still shows.
      active.push_back({t.set, nullptr, t.set->GetPeriodicPosition(t.desc.Position), std::fabs(t.desc.Weight),
                        t.desc.Priority == D3DXPRIORITY_HIGH});
    }
    if (active.empty()) return;
    // Binding may add to (and so move) the table: make every binding first,
    // then take the pointers, which later look-ups leave in place.
    for (const Active& a : active) Bind(a.set);
    for (Active& a : active) a.binding = &Bind(a.set);

    for (std::size_t o = 0; o < outputs_.size(); ++o) {
      Blend groups[2];
      for (const Active& a : active) {
        const int index = a.binding->byOutput[o];
        if (index < 0) continue;
        D3DXVECTOR3 s, t;
        D3DXQUATERNION q;
        if (FAILED(a.set->GetSRT(a.position, static_cast<UINT>(index), &s, &q, &t))) continue;
        groups[a.high ? 1 : 0].Add(a.weight, s, q, t);
      }
      const bool low = groups[0].weight > 0.0f, high = groups[1].weight > 0.0f;
      if (!low && !high) continue;  // untouched: no enabled track animates this frame
      if (low) groups[0].Normalise();
      if (high) groups[1].Normalise();
      Blend out = low ? groups[0] : groups[1];
      if (low && high) {
        // The priority blend weight is the share of the low-priority tracks.
        const float b = std::clamp(priorityBlend_, 0.0f, 1.0f);
        D3DXVec3Lerp(&out.scale, &groups[1].scale, &groups[0].scale, b);
        D3DXVec3Lerp(&out.translation, &groups[1].translation, &groups[0].translation, b);
        D3DXQuaternionSlerp(&out.rotation, &groups[1].rotation, &groups[0].rotation, b);
      }
      const OutputSlot& slot = outputs_[o];
      if (slot.matrix) {
        D3DXMATRIX s, r;
        D3DXMatrixScaling(&s, out.scale.x, out.scale.y, out.scale.z);
        D3DXMatrixRotationQuaternion(&r, &out.rotation);
        D3DXMatrixMultiply(slot.matrix, &s, &r);
        slot.matrix->_41 = out.translation.x;
        slot.matrix->_42 = out.translation.y;
        slot.matrix->_43 = out.translation.z;
      }
      if (slot.scale) *slot.scale = out.scale;
      if (slot.rotation) *slot.rotation = out.rotation;
      if (slot.translation) *slot.translation = out.translation;
    }
  }

  UINT maxOutputs_, maxSets_, maxEvents_;
  std::vector<OutputSlot> outputs_;
  std::vector<ID3DXAnimationSet*> sets_;
  std::vector<TrackState> tracks_;
  std::vector<Event> events_;
  std::vector<SetBinding> bindings_;
  double time_ = 0.0;
  float priorityBlend_ = 0.0f;
  D3DXEVENTHANDLE lastHandle_ = 0;
};

}  // namespace

HRESULT CreateControllerFromScene(const xfile::Scene& scene, const std::vector<Output>& outputs,
                                  ID3DXAnimationController** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (scene.animationSets.empty()) return S_OK;
  const double ticks =
      scene.hasTicksPerSecond && scene.ticksPerSecond > 0 ? scene.ticksPerSecond : kDefaultTicksPerSecond;
  ID3DXAnimationController* c = nullptr;
  HRESULT hr = D3DXCreateAnimationController(static_cast<UINT>(outputs.size()),
                                             static_cast<UINT>(scene.animationSets.size()), kDefaultTracks,
                                             kDefaultEvents, &c);
  if (FAILED(hr)) return hr;
  for (const Output& o : outputs) {
    if (FAILED(hr = c->RegisterAnimationOutput(o.name.c_str(), o.matrix, nullptr, nullptr, nullptr))) break;
  }
  // D3DX registers the file's sets last first: the last set is index 0.
  for (auto it = scene.animationSets.rbegin(); SUCCEEDED(hr) && it != scene.animationSets.rend(); ++it) {
    ID3DXKeyframedAnimationSet* set = nullptr;
    if (FAILED(hr = CreateKeyframedSet(*it, ticks, &set))) break;
    hr = c->RegisterAnimationSet(set);
    set->Release();
  }
  if (SUCCEEDED(hr)) {
    ID3DXAnimationSet* first = nullptr;
    if (SUCCEEDED(c->GetAnimationSet(0, &first))) {
      c->SetTrackAnimationSet(0, first);
      first->Release();
    }
  }
  if (FAILED(hr)) {
    c->Release();
    return hr;
  }
  *out = c;
  return S_OK;
}

}  // namespace platform::anim

HRESULT WINAPI D3DXCreateAnimationController(UINT MaxNumMatrices, UINT MaxNumAnimationSets, UINT MaxNumTracks,
                                             UINT MaxNumEvents, LPD3DXANIMATIONCONTROLLER* ppAnimController) {
  if (!ppAnimController) return D3DERR_INVALIDCALL;
  *ppAnimController = nullptr;
  if (MaxNumTracks > platform::anim::kTrackLimit) return E_OUTOFMEMORY;
  try {
    *ppAnimController = new platform::anim::Controller(MaxNumMatrices, MaxNumAnimationSets, MaxNumTracks,
                                                       MaxNumEvents);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
