// D3DX 9 animation: animation sets (keyframed), the animation controller
// that blends them on tracks into registered output matrices, and the
// keyed track events that change a track over time.
#pragma once

#include "d3dx9.h"

DEFINE_GUID(IID_ID3DXAnimationSet, 0x698CFB3F, 0x9289, 0x4D95, 0x9A, 0x57, 0x33, 0xA9, 0x4B, 0x5A, 0x65, 0xF9);
DEFINE_GUID(IID_ID3DXKeyframedAnimationSet, 0xFA4E8E3A, 0x9786, 0x407D, 0x8B, 0x4C, 0x59, 0x95, 0x89, 0x37, 0x64,
            0xAF);
DEFINE_GUID(IID_ID3DXAnimationController, 0xAC8948EC, 0xF86D, 0x43E2, 0x96, 0xDE, 0x31, 0xFC, 0x35, 0xF9, 0x6D, 0x9E);

// The frame hierarchy (d3dx9anim.h) defines the frame; Compress only names it.
struct _D3DXFRAME;
typedef struct _D3DXFRAME* LPD3DXFRAME;

typedef enum _D3DXPLAYBACK_TYPE {
  D3DXPLAY_LOOP = 0,
  D3DXPLAY_ONCE = 1,
  D3DXPLAY_PINGPONG = 2,
  D3DXPLAY_FORCE_DWORD = 0x7FFFFFFF,
} D3DXPLAYBACK_TYPE;

typedef struct _D3DXKEY_VECTOR3 {
  FLOAT Time;
  D3DXVECTOR3 Value;
} D3DXKEY_VECTOR3, *LPD3DXKEY_VECTOR3;

typedef struct _D3DXKEY_QUATERNION {
  FLOAT Time;
  D3DXQUATERNION Value;
} D3DXKEY_QUATERNION, *LPD3DXKEY_QUATERNION;

typedef struct _D3DXKEY_CALLBACK {
  FLOAT Time;
  LPVOID pCallbackData;
} D3DXKEY_CALLBACK, *LPD3DXKEY_CALLBACK;

typedef enum _D3DXCOMPRESSION_FLAGS {
  D3DXCOMPRESS_DEFAULT = 0x00,
  D3DXCOMPRESS_FORCE_DWORD = 0x7FFFFFFF,
} D3DXCOMPRESSION_FLAGS;

typedef enum _D3DXCALLBACK_SEARCH_FLAGS {
  D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION = 0x01,
  D3DXCALLBACK_SEARCH_BEHIND_INITIAL_POSITION = 0x02,
  D3DXCALLBACK_SEARCH_FORCE_DWORD = 0x7FFFFFFF,
} D3DXCALLBACK_SEARCH_FLAGS;

typedef enum _D3DXPRIORITY_TYPE {
  D3DXPRIORITY_LOW = 0,
  D3DXPRIORITY_HIGH = 1,
  D3DXPRIORITY_FORCE_DWORD = 0x7FFFFFFF,
} D3DXPRIORITY_TYPE;

typedef struct _D3DXTRACK_DESC {
  D3DXPRIORITY_TYPE Priority;
  FLOAT Weight;
  FLOAT Speed;
  DOUBLE Position;
  BOOL Enable;
} D3DXTRACK_DESC, *LPD3DXTRACK_DESC;

typedef enum _D3DXEVENT_TYPE {
  D3DXEVENT_TRACKSPEED = 0,
  D3DXEVENT_TRACKWEIGHT = 1,
  D3DXEVENT_TRACKPOSITION = 2,
  D3DXEVENT_TRACKENABLE = 3,
  D3DXEVENT_PRIORITYBLEND = 4,
  D3DXEVENT_FORCE_DWORD = 0x7FFFFFFF,
} D3DXEVENT_TYPE;

typedef enum _D3DXTRANSITION_TYPE {
  D3DXTRANSITION_LINEAR = 0x000,
  D3DXTRANSITION_EASEINEASEOUT = 0x001,
  D3DXTRANSITION_FORCE_DWORD = 0x7FFFFFFF,
} D3DXTRANSITION_TYPE;

typedef struct _D3DXEVENT_DESC {
  D3DXEVENT_TYPE Type;
  UINT Track;
  DOUBLE StartTime;
  DOUBLE Duration;
  D3DXTRANSITION_TYPE Transition;
  union {
    FLOAT Weight;
    FLOAT Speed;
    DOUBLE Position;
    BOOL Enable;
  };
} D3DXEVENT_DESC, *LPD3DXEVENT_DESC;

typedef DWORD D3DXEVENTHANDLE;
typedef D3DXEVENTHANDLE* LPD3DXEVENTHANDLE;

// Not a COM interface: the application implements it.
struct ID3DXAnimationCallbackHandler {
  virtual HRESULT HandleCallback(UINT Track, LPVOID pCallbackData) = 0;

 protected:
  ~ID3DXAnimationCallbackHandler() = default;
};
typedef ID3DXAnimationCallbackHandler* LPD3DXANIMATIONCALLBACKHANDLER;

struct ID3DXAnimationSet : public IUnknown {
  virtual LPCSTR GetName() = 0;
  virtual DOUBLE GetPeriod() = 0;
  virtual DOUBLE GetPeriodicPosition(DOUBLE Position) = 0;
  virtual UINT GetNumAnimations() = 0;
  virtual HRESULT GetAnimationNameByIndex(UINT Index, LPCSTR* ppName) = 0;
  virtual HRESULT GetAnimationIndexByName(LPCSTR pName, UINT* pIndex) = 0;
  virtual HRESULT GetSRT(DOUBLE PeriodicPosition, UINT Animation, D3DXVECTOR3* pScale, D3DXQUATERNION* pRotation,
                         D3DXVECTOR3* pTranslation) = 0;
  virtual HRESULT GetCallback(DOUBLE Position, DWORD Flags, DOUBLE* pCallbackPosition, LPVOID* ppCallbackData) = 0;
};
typedef ID3DXAnimationSet* LPD3DXANIMATIONSET;

struct ID3DXKeyframedAnimationSet : public ID3DXAnimationSet {
  virtual D3DXPLAYBACK_TYPE GetPlaybackType() = 0;
  virtual DOUBLE GetSourceTicksPerSecond() = 0;

  virtual UINT GetNumScaleKeys(UINT Animation) = 0;
  virtual HRESULT GetScaleKeys(UINT Animation, LPD3DXKEY_VECTOR3 pScaleKeys) = 0;
  virtual HRESULT GetScaleKey(UINT Animation, UINT Key, LPD3DXKEY_VECTOR3 pScaleKey) = 0;
  virtual HRESULT SetScaleKey(UINT Animation, UINT Key, LPD3DXKEY_VECTOR3 pScaleKey) = 0;

  virtual UINT GetNumRotationKeys(UINT Animation) = 0;
  virtual HRESULT GetRotationKeys(UINT Animation, LPD3DXKEY_QUATERNION pRotationKeys) = 0;
  virtual HRESULT GetRotationKey(UINT Animation, UINT Key, LPD3DXKEY_QUATERNION pRotationKey) = 0;
  virtual HRESULT SetRotationKey(UINT Animation, UINT Key, LPD3DXKEY_QUATERNION pRotationKey) = 0;

  virtual UINT GetNumTranslationKeys(UINT Animation) = 0;
  virtual HRESULT GetTranslationKeys(UINT Animation, LPD3DXKEY_VECTOR3 pTranslationKeys) = 0;
  virtual HRESULT GetTranslationKey(UINT Animation, UINT Key, LPD3DXKEY_VECTOR3 pTranslationKey) = 0;
  virtual HRESULT SetTranslationKey(UINT Animation, UINT Key, LPD3DXKEY_VECTOR3 pTranslationKey) = 0;

  virtual UINT GetNumCallbackKeys() = 0;
  virtual HRESULT GetCallbackKeys(LPD3DXKEY_CALLBACK pCallbackKeys) = 0;
  virtual HRESULT GetCallbackKey(UINT Key, LPD3DXKEY_CALLBACK pCallbackKey) = 0;
  virtual HRESULT SetCallbackKey(UINT Key, LPD3DXKEY_CALLBACK pCallbackKey) = 0;

  virtual HRESULT UnregisterScaleKey(UINT Animation, UINT Key) = 0;
  virtual HRESULT UnregisterRotationKey(UINT Animation, UINT Key) = 0;
  virtual HRESULT UnregisterTranslationKey(UINT Animation, UINT Key) = 0;

  virtual HRESULT RegisterAnimationSRTKeys(LPCSTR pName, UINT NumScaleKeys, UINT NumRotationKeys,
                                           UINT NumTranslationKeys, const D3DXKEY_VECTOR3* pScaleKeys,
                                           const D3DXKEY_QUATERNION* pRotationKeys,
                                           const D3DXKEY_VECTOR3* pTranslationKeys, DWORD* pAnimationIndex) = 0;
  virtual HRESULT Compress(DWORD Flags, FLOAT Lossiness, LPD3DXFRAME pHierarchy,
                           LPD3DXBUFFER* ppCompressedData) = 0;
  virtual HRESULT UnregisterAnimation(UINT Index) = 0;
};
typedef ID3DXKeyframedAnimationSet* LPD3DXKEYFRAMEDANIMATIONSET;

struct ID3DXAnimationController;
typedef ID3DXAnimationController* LPD3DXANIMATIONCONTROLLER;

struct ID3DXAnimationController : public IUnknown {
  virtual UINT GetMaxNumAnimationOutputs() = 0;
  virtual UINT GetMaxNumAnimationSets() = 0;
  virtual UINT GetMaxNumTracks() = 0;
  virtual UINT GetMaxNumEvents() = 0;

  virtual HRESULT RegisterAnimationOutput(LPCSTR pName, D3DXMATRIX* pMatrix, D3DXVECTOR3* pScale,
                                          D3DXQUATERNION* pRotation, D3DXVECTOR3* pTranslation) = 0;

  virtual HRESULT RegisterAnimationSet(LPD3DXANIMATIONSET pAnimSet) = 0;
  virtual HRESULT UnregisterAnimationSet(LPD3DXANIMATIONSET pAnimSet) = 0;
  virtual UINT GetNumAnimationSets() = 0;
  virtual HRESULT GetAnimationSet(UINT Index, LPD3DXANIMATIONSET* ppAnimationSet) = 0;
  virtual HRESULT GetAnimationSetByName(LPCSTR szName, LPD3DXANIMATIONSET* ppAnimationSet) = 0;

  virtual HRESULT AdvanceTime(DOUBLE TimeDelta, LPD3DXANIMATIONCALLBACKHANDLER pCallbackHandler) = 0;
  virtual HRESULT ResetTime() = 0;
  virtual DOUBLE GetTime() = 0;

  virtual HRESULT SetTrackAnimationSet(UINT Track, LPD3DXANIMATIONSET pAnimSet) = 0;
  virtual HRESULT GetTrackAnimationSet(UINT Track, LPD3DXANIMATIONSET* ppAnimSet) = 0;
  virtual HRESULT SetTrackPriority(UINT Track, D3DXPRIORITY_TYPE Priority) = 0;
  virtual HRESULT SetTrackSpeed(UINT Track, FLOAT Speed) = 0;
  virtual HRESULT SetTrackWeight(UINT Track, FLOAT Weight) = 0;
  virtual HRESULT SetTrackPosition(UINT Track, DOUBLE Position) = 0;
  virtual HRESULT SetTrackEnable(UINT Track, BOOL Enable) = 0;
  virtual HRESULT SetTrackDesc(UINT Track, LPD3DXTRACK_DESC pDesc) = 0;
  virtual HRESULT GetTrackDesc(UINT Track, LPD3DXTRACK_DESC pDesc) = 0;

  virtual HRESULT SetPriorityBlend(FLOAT BlendWeight) = 0;
  virtual FLOAT GetPriorityBlend() = 0;

  virtual D3DXEVENTHANDLE KeyTrackSpeed(UINT Track, FLOAT NewSpeed, DOUBLE StartTime, DOUBLE Duration,
                                        D3DXTRANSITION_TYPE Transition) = 0;
  virtual D3DXEVENTHANDLE KeyTrackWeight(UINT Track, FLOAT NewWeight, DOUBLE StartTime, DOUBLE Duration,
                                         D3DXTRANSITION_TYPE Transition) = 0;
  virtual D3DXEVENTHANDLE KeyTrackPosition(UINT Track, DOUBLE NewPosition, DOUBLE StartTime) = 0;
  virtual D3DXEVENTHANDLE KeyTrackEnable(UINT Track, BOOL NewEnable, DOUBLE StartTime) = 0;
  virtual D3DXEVENTHANDLE KeyPriorityBlend(FLOAT NewBlendWeight, DOUBLE StartTime, DOUBLE Duration,
                                           D3DXTRANSITION_TYPE Transition) = 0;

  virtual HRESULT UnkeyEvent(D3DXEVENTHANDLE hEvent) = 0;
  virtual HRESULT UnkeyAllTrackEvents(UINT Track) = 0;
  virtual HRESULT UnkeyAllPriorityBlends() = 0;

  virtual D3DXEVENTHANDLE GetCurrentTrackEvent(UINT Track, D3DXEVENT_TYPE EventType) = 0;
  virtual D3DXEVENTHANDLE GetCurrentPriorityBlend() = 0;
  virtual D3DXEVENTHANDLE GetUpcomingTrackEvent(UINT Track, D3DXEVENTHANDLE hEvent) = 0;
  virtual D3DXEVENTHANDLE GetUpcomingPriorityBlend(D3DXEVENTHANDLE hEvent) = 0;
  virtual HRESULT ValidateEvent(D3DXEVENTHANDLE hEvent) = 0;
  virtual HRESULT GetEventDesc(D3DXEVENTHANDLE hEvent, LPD3DXEVENT_DESC pDesc) = 0;

  virtual HRESULT CloneAnimationController(UINT MaxNumAnimationOutputs, UINT MaxNumAnimationSets,
                                           UINT MaxNumTracks, UINT MaxNumEvents,
                                           LPD3DXANIMATIONCONTROLLER* ppAnimController) = 0;
};

HRESULT WINAPI D3DXCreateKeyframedAnimationSet(LPCSTR pName, DOUBLE TicksPerSecond, D3DXPLAYBACK_TYPE Playback,
                                               UINT NumAnimations, UINT NumCallbackKeys,
                                               const D3DXKEY_CALLBACK* pCallbackKeys,
                                               LPD3DXKEYFRAMEDANIMATIONSET* ppAnimationSet);

HRESULT WINAPI D3DXCreateAnimationController(UINT MaxNumMatrices, UINT MaxNumAnimationSets, UINT MaxNumTracks,
                                             UINT MaxNumEvents, LPD3DXANIMATIONCONTROLLER* ppAnimController);
