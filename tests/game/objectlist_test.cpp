// The sorted intrusive lists: order among equal keys, removal during walks,
// the sentinels, refused input and the element lifetimes.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "objects/cobjectlist.h"
#include "shot/cribbontrail.h"

namespace {

// An element that counts its destructions, so the tests see what the list
// destroys.
struct Elem {
  static int s_nDestroyed;
  ~Elem() { s_nDestroyed++; }
  DWORD m_uKey = 0;
  Elem* m_pNext = nullptr;
  Elem* m_pPrev = nullptr;
  char m_cName = '?';
};
int Elem::s_nDestroyed = 0;

class ElemList : public CObjectList<Elem> {};

// Checks every link and the key order; returns the real elements' names in
// walk order, or "broken" when a link is wrong.
template <class List>
std::string Walk(List& list) {
  auto* pHead = list.m_pHead;
  if (!pHead || pHead->m_uKey != 0 || pHead->m_pPrev) return "broken";
  std::string names;
  for (auto* p = pHead; p != list.m_pTail; p = p->m_pNext) {
    if (!p->m_pNext || p->m_pNext->m_pPrev != p || p->m_pNext->m_uKey < p->m_uKey) return "broken";
    if (p != pHead) names += p->m_cName;
  }
  if (list.m_pTail->m_uKey != 0xFFFFFFFF || list.m_pTail->m_pNext) return "broken";
  return names;
}

class ObjectListTest : public testing::Test {
 protected:
  void SetUp() override { Elem::s_nDestroyed = 0; }
  Elem* After(DWORD uKey, char cName) { return Named(list.CreateAfterEqual(uKey), cName); }
  Elem* Before(DWORD uKey, char cName) { return Named(list.CreateBeforeEqual(uKey), cName); }
  static Elem* Named(Elem* p, char cName) {
    if (p) p->m_cName = cName;
    return p;
  }
  ElemList list;
};

TEST_F(ObjectListTest, NewListHoldsOnlyTheSentinels) {
  ASSERT_NE(list.m_pHead, nullptr);
  EXPECT_EQ(list.m_pHead->m_pNext, list.m_pTail);
  EXPECT_EQ(list.m_pTail->m_pPrev, list.m_pHead);
  EXPECT_EQ(Walk(list), "");
}

TEST_F(ObjectListTest, EqualKeysKeepTheOrderOfTheirOperation) {
  struct Step {
    bool bAfter;
    DWORD uKey;
  };
  struct Case {
    const char* pszName;
    std::vector<Step> steps;  // element i is named 'A' + i
    const char* pszOrder;
  } cases[] = {
      {"before, key 1, three times", {{false, 1}, {false, 1}, {false, 1}}, "CBA"},
      {"after, key 1, three times", {{true, 1}, {true, 1}, {true, 1}}, "ABC"},
      {"after 1 into 1 1 2", {{true, 1}, {true, 1}, {true, 2}, {true, 1}}, "ABDC"},
      {"before 2 into 1 1 2", {{true, 1}, {true, 1}, {true, 2}, {false, 2}}, "ABDC"},
      {"before 1 into 1 1 2", {{true, 1}, {true, 1}, {true, 2}, {false, 1}}, "DABC"},
      {"after 2 into 1 1 2", {{true, 1}, {true, 1}, {true, 2}, {true, 2}}, "ABCD"},
      {"player 1 then opponent 2", {{true, 2}, {false, 1}}, "BA"},
      {"large keys", {{true, 0xFFFFFFFE}, {false, 0x80000000}, {true, 0x7FFFFFFF}}, "CBA"},
  };
  for (const Case& c : cases) {
    list.Init();
    char cName = 'A';
    for (const Step& s : c.steps) {
      ASSERT_NE(s.bAfter ? After(s.uKey, cName) : Before(s.uKey, cName), nullptr) << c.pszName;
      cName++;
    }
    EXPECT_EQ(Walk(list), c.pszOrder) << c.pszName;
  }
}

TEST_F(ObjectListTest, DeleteRefusesSentinelsAndUnlinksRealElements) {
  After(1, 'A');
  Elem* b = After(1, 'B');
  After(1, 'C');
  EXPECT_EQ(list.Delete(list.m_pHead), 0);
  EXPECT_EQ(list.Delete(list.m_pTail), 0);
  EXPECT_EQ(list.Delete(nullptr), 0);
  Elem loose;  // never in a list: both links null
  EXPECT_EQ(list.Delete(&loose), 0);
  EXPECT_EQ(Elem::s_nDestroyed, 0);
  EXPECT_EQ(Walk(list), "ABC");

  EXPECT_EQ(list.Delete(b), 1);
  EXPECT_EQ(Elem::s_nDestroyed, 1);
  EXPECT_EQ(Walk(list), "AC");
}

TEST_F(ObjectListTest, FindAndDeleteKeyReachTheSentinels) {
  After(1, 'A');
  Elem* b = After(2, 'B');
  After(2, 'C');
  EXPECT_EQ(list.Find(0), list.m_pHead);
  EXPECT_EQ(list.Find(0xFFFFFFFF), list.m_pTail);
  EXPECT_EQ(list.Find(2), b);
  EXPECT_EQ(list.Find(7), nullptr);

  // Key 0 finds the head, which Delete refuses; DeleteKey still answers 1.
  EXPECT_EQ(list.DeleteKey(0), 1);
  EXPECT_EQ(list.DeleteKey(0xFFFFFFFF), 1);
  EXPECT_EQ(list.DeleteKey(7), 0);
  EXPECT_EQ(Walk(list), "ABC");
  EXPECT_EQ(Elem::s_nDestroyed, 0);

  EXPECT_EQ(list.DeleteKey(2), 1);
  EXPECT_EQ(Walk(list), "AC");
}

TEST_F(ObjectListTest, ChangeKeyMovesAsCreateAfterEqual) {
  After(1, 'A');
  After(1, 'B');
  Elem* c = After(2, 'C');
  EXPECT_EQ(list.ChangeKey(c, 0xFFFFFFFF), 0);
  EXPECT_EQ(c->m_uKey, 2u);
  EXPECT_EQ(list.ChangeKey(c, 2), 1);
  EXPECT_EQ(Walk(list), "ABC");

  Elem* a = list.m_pHead->m_pNext;
  EXPECT_EQ(list.ChangeKey(a, 5), 1);
  EXPECT_EQ(Walk(list), "BCA");
  EXPECT_EQ(list.ChangeKey(a, 1), 1);  // after the other key 1
  EXPECT_EQ(Walk(list), "BAC");
  EXPECT_EQ(a->m_uKey, 1u);

  // Sentinels and unlinked elements have no place to leave.
  EXPECT_EQ(list.ChangeKey(list.m_pHead, 3), 0);
  EXPECT_EQ(list.ChangeKey(list.m_pTail, 3), 0);
  EXPECT_EQ(list.ChangeKey(nullptr, 3), 0);
  EXPECT_EQ(Walk(list), "BAC");
  EXPECT_EQ(list.m_pHead->m_uKey, 0u);
}

TEST_F(ObjectListTest, CreateRefusesSentinelKeys) {
  After(1, 'A');
  EXPECT_EQ(list.CreateAfterEqual(0xFFFFFFFF), nullptr);
  EXPECT_EQ(list.CreateBeforeEqual(0xFFFFFFFF), nullptr);
  EXPECT_EQ(list.CreateBeforeEqual(0), nullptr);
  EXPECT_EQ(list.CreateAfterEqual(0), nullptr);
  EXPECT_EQ(Walk(list), "A");
  EXPECT_EQ(Elem::s_nDestroyed, 0);
}

TEST_F(ObjectListTest, WalkRemovingEverySecondElementVisitsEachOnce) {
  const std::string all = "ABCDEFGHIJ";
  for (char c : all) After(1, c);
  std::string visited, kept;
  int n = 0;
  Elem* p = list.m_pHead->m_pNext;
  while (p->m_uKey != 0xFFFFFFFF) {
    visited += p->m_cName;
    if (n++ % 2 == 0) {
      Elem* pNext = p->m_pNext;
      ASSERT_EQ(list.Delete(p), 1);
      p = pNext;
    } else {
      kept += p->m_cName;
      p = p->m_pNext;
    }
  }
  EXPECT_EQ(p, list.m_pTail);
  EXPECT_EQ(visited, all);
  EXPECT_EQ(Walk(list), kept);
  EXPECT_EQ(kept, "BDFHJ");

  // Removing the last element before the tail ends the walk at the tail.
  Elem* pLast = list.m_pTail->m_pPrev;
  EXPECT_EQ(list.Delete(pLast), 1);
  EXPECT_EQ(Walk(list), "BDFH");
}

TEST_F(ObjectListTest, InitAndDeleteAllDestroyEverythingIncludingSentinels) {
  After(1, 'A');
  After(1, 'B');
  list.Init();
  EXPECT_EQ(Elem::s_nDestroyed, 4);  // two elements and the old sentinels
  EXPECT_NE(list.m_pHead, nullptr);
  EXPECT_EQ(Walk(list), "");

  list.DeleteAll();
  EXPECT_EQ(Elem::s_nDestroyed, 6);
  EXPECT_EQ(list.m_pHead, nullptr);
  list.DeleteAll();
  EXPECT_EQ(Elem::s_nDestroyed, 6);

  // An unusable list refuses everything instead of touching null links.
  EXPECT_EQ(list.CreateAfterEqual(1), nullptr);
  EXPECT_EQ(list.CreateBeforeEqual(1), nullptr);
  EXPECT_EQ(list.Find(0), nullptr);
  EXPECT_EQ(list.DeleteKey(1), 0);

  list.Init();
  After(1, 'C');
  EXPECT_EQ(Walk(list), "C");
}

TEST(ObjectList, DestructorFreesTheWholeList) {
  Elem::s_nDestroyed = 0;
  {
    ElemList list;
    list.CreateBeforeEqual(1);
    list.CreateBeforeEqual(1);
  }
  EXPECT_EQ(Elem::s_nDestroyed, 4);
}

// A list owns its elements, so a copy (which would free them twice) cannot
// be made, neither of the template nor of the game's own lists.
TEST(ObjectList, ListsCannotBeCopied) {
  EXPECT_FALSE(std::is_copy_constructible_v<ElemList>);
  EXPECT_FALSE(std::is_copy_assignable_v<ElemList>);
  EXPECT_FALSE(std::is_copy_constructible_v<CBulletList>);
  EXPECT_FALSE(std::is_copy_assignable_v<CParticleList>);
  EXPECT_FALSE(std::is_move_constructible_v<CTrailPointList>);
}

// A list of the game, through its own instantiation.
TEST(ObjectList, TrailPointListKeepsNewestFirst) {
  CTrailPointList points;
  for (int i = 0; i < 3; i++) {
    CTrailPoint* p = points.CreateBeforeEqual(1);
    ASSERT_NE(p, nullptr);
    p->m_vPos = D3DXVECTOR3(float(i), 0.0f, 0.0f);
  }
  std::vector<float> xs;
  for (CTrailPoint* p = points.m_pHead->m_pNext; p->m_uKey != 0xFFFFFFFF; p = p->m_pNext)
    xs.push_back(p->m_vPos.x);
  EXPECT_EQ(xs, (std::vector<float>{2.0f, 1.0f, 0.0f}));
  EXPECT_EQ(points.Delete(points.m_pTail->m_pPrev), 1);
  EXPECT_EQ(points.m_pTail->m_pPrev->m_vPos.x, 1.0f);
}

}  // namespace
