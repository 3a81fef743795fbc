// Key-sorted intrusive lists: every pool of game objects. Each list owns its
// elements, two sentinels included (head key 0, tail key 0xFFFFFFFF), and
// keeps the real ones between them in ascending unsigned key order. The
// element carries m_uKey, m_pNext and m_pPrev.
//
// Walking: from m_pHead->m_pNext while m_uKey != 0xFFFFFFFF. To remove the
// current element, take its m_pNext first, Delete it, go on with the taken
// pointer.
#pragma once

#include <windows.h>

#include <new>

enum : DWORD {
  OBJLIST_HEAD_KEY = 0,
  OBJLIST_TAIL_KEY = 0xFFFFFFFF,
};

// One implementation for every element type. Destroying an element is
// deleting it as its own class: a class with a destructor (or a virtual one)
// runs it, the rest are just freed.
template <class T>
class CObjectList {
 public:
  CObjectList();
  // Not virtual: the table holds exactly the eight operations below.
  ~CObjectList();
  // A list owns its elements: a copy would free each of them a second time.
  CObjectList(const CObjectList&) = delete;
  CObjectList& operator=(const CObjectList&) = delete;

  virtual void Init();
  virtual void DeleteAll();
  virtual T* CreateAfterEqual(DWORD uKey);
  virtual T* CreateBeforeEqual(DWORD uKey);
  virtual int DeleteKey(DWORD uKey);
  virtual int Delete(T* p);
  virtual T* Find(DWORD uKey);
  virtual int ChangeKey(T* p, DWORD uKey);

  T* m_pHead;
  T* m_pTail;

 private:
  // Links p in front of pAt.
  static void LinkBefore(T* p, T* pAt);
  // Keys 0 and 0xFFFFFFFF belong to the sentinels; a real element with one
  // of them would sit outside the bounds.
  static bool IsRealKey(DWORD uKey) { return uKey != OBJLIST_HEAD_KEY && uKey != OBJLIST_TAIL_KEY; }
  static bool IsLinked(const T* p) { return p && p->m_pPrev && p->m_pNext; }
  static void Destroy(T* p);
};

// The list deletes only elements it made itself, as exactly this type, so a
// polymorphic element without a virtual destructor is deleted correctly.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
template <class T>
void CObjectList<T>::Destroy(T* p) {
  delete p;
}
#pragma GCC diagnostic pop

template <class T>
CObjectList<T>::CObjectList() : m_pHead(nullptr), m_pTail(nullptr) {
  CObjectList::Init();
}

template <class T>
CObjectList<T>::~CObjectList() {
  CObjectList::DeleteAll();
}

template <class T>
void CObjectList<T>::Init() {
  DeleteAll();
  T* pHead = new (std::nothrow) T;
  T* pTail = new (std::nothrow) T;
  if (!pHead || !pTail) {
    // Out of memory: stay unusable (null head) rather than half-built.
    if (pHead) Destroy(pHead);
    if (pTail) Destroy(pTail);
    m_pTail = nullptr;
    return;
  }
  pHead->m_uKey = OBJLIST_HEAD_KEY;
  pHead->m_pNext = pTail;
  pHead->m_pPrev = nullptr;
  pTail->m_uKey = OBJLIST_TAIL_KEY;
  pTail->m_pNext = nullptr;
  pTail->m_pPrev = pHead;
  m_pHead = pHead;
  m_pTail = pTail;
}

template <class T>
void CObjectList<T>::DeleteAll() {
  while (m_pHead) {
    T* pNext = m_pHead->m_pNext;
    Destroy(m_pHead);
    m_pHead = pNext;
  }
  m_pTail = nullptr;
}

template <class T>
void CObjectList<T>::LinkBefore(T* p, T* pAt) {
  p->m_pPrev = pAt->m_pPrev;
  p->m_pNext = pAt;
  pAt->m_pPrev->m_pNext = p;
  pAt->m_pPrev = p;
}

template <class T>
T* CObjectList<T>::CreateAfterEqual(DWORD uKey) {
  if (!m_pHead || !IsRealKey(uKey)) return nullptr;
  T* p = new (std::nothrow) T;
  if (!p) return nullptr;
  p->m_uKey = uKey;
  T* pAt = m_pHead;
  while (pAt->m_uKey <= uKey) pAt = pAt->m_pNext;
  LinkBefore(p, pAt);
  return p;
}

template <class T>
T* CObjectList<T>::CreateBeforeEqual(DWORD uKey) {
  if (!m_pHead || !IsRealKey(uKey)) return nullptr;
  T* p = new (std::nothrow) T;
  if (!p) return nullptr;
  p->m_uKey = uKey;
  T* pAt = m_pHead;
  while (pAt->m_uKey < uKey) pAt = pAt->m_pNext;
  LinkBefore(p, pAt);
  return p;
}

template <class T>
int CObjectList<T>::DeleteKey(DWORD uKey) {
  T* p = Find(uKey);
  if (!p) return 0;
  // 1 even when Delete refuses (key 0 finds the head sentinel).
  Delete(p);
  return 1;
}

template <class T>
int CObjectList<T>::Delete(T* p) {
  if (!IsLinked(p)) return 0;
  p->m_pPrev->m_pNext = p->m_pNext;
  p->m_pNext->m_pPrev = p->m_pPrev;
  Destroy(p);
  return 1;
}

template <class T>
T* CObjectList<T>::Find(DWORD uKey) {
  for (T* p = m_pHead; p; p = p->m_pNext) {
    if (p->m_uKey == uKey) return p;
  }
  return nullptr;
}

template <class T>
int CObjectList<T>::ChangeKey(T* p, DWORD uKey) {
  if (uKey == OBJLIST_TAIL_KEY) return 0;
  // A sentinel or an element outside any list has nowhere to move from.
  if (!m_pHead || !IsLinked(p)) return 0;
  if (uKey == p->m_uKey) return 1;
  p->m_pNext->m_pPrev = p->m_pPrev;
  p->m_pPrev->m_pNext = p->m_pNext;
  T* pAt = m_pHead;
  while (pAt->m_uKey <= uKey) pAt = pAt->m_pNext;
  p->m_uKey = uKey;
  LinkBefore(p, pAt);
  return 1;
}

// The lists of the game, one class per element type.
class CSpriteNode;
class CParticle;
class CTrailFrame;
class CSmallEnemy;
class CLaser;
class CBullet;
class CBattleChara;
struct CTrailPoint;

// Instantiated once, in cobjectlist.cpp, where the element classes are
// complete; so a list can be a member of a class whose element type is only
// declared (the trail-frame list inside every character).
extern template class CObjectList<CSpriteNode>;
extern template class CObjectList<CParticle>;
extern template class CObjectList<CTrailFrame>;
extern template class CObjectList<CSmallEnemy>;
extern template class CObjectList<CLaser>;
extern template class CObjectList<CBullet>;
extern template class CObjectList<CBattleChara>;
extern template class CObjectList<CTrailPoint>;

class CSpriteNodeList : public CObjectList<CSpriteNode> {};
class CParticleList : public CObjectList<CParticle> {};
class CTrailFrameList : public CObjectList<CTrailFrame> {};
class CEnemyList : public CObjectList<CSmallEnemy> {};
class CLaserList : public CObjectList<CLaser> {};
class CBulletList : public CObjectList<CBullet> {};
class CFighterList : public CObjectList<CBattleChara> {};
class CTrailPointList : public CObjectList<CTrailPoint> {};
