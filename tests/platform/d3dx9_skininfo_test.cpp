// ID3DXSkinInfo: bones and influences, software skinning, and the blended
// conversions checked by blending their vertices back.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "d3d9_test_device.h"

namespace {

constexpr DWORD kOptions = DWORD(D3DXMESH_MANAGED) | DWORD(D3DXMESHOPT_VERTEXCACHE);

struct Weight {
  DWORD bone;
  float weight;
};

class SkinInfoTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    d3d9test::DeviceTest::SetUp();
    ASSERT_EQ(D3DXCreateBox(device_, 2, 2, 2, &box_, nullptr), D3D_OK);
    ASSERT_EQ(box_->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
    void* data = nullptr;
    ASSERT_EQ(box_->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    source_.assign(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + box_->GetNumVertices() * 24);
    box_->UnlockVertexBuffer();
    for (DWORD b = 0; b < 4; ++b) {
      D3DXMatrixRotationY(&bones_[b], 0.3f * static_cast<float>(b));
      bones_[b]._41 = static_cast<float>(b + 1);
      bones_[b]._42 = 10.0f * static_cast<float>(b);
    }
  }
  void TearDown() override {
    if (skin_) skin_->Release();
    if (box_) box_->Release();
    d3d9test::DeviceTest::TearDown();
  }

  D3DXVECTOR3 Position(DWORD v) const {
    D3DXVECTOR3 p;
    std::memcpy(&p, source_.data() + v * 24, 12);
    return p;
  }

  // Influences by corner of the box: up to 3 per vertex, 4 per face.
  static std::vector<Weight> ByCorner(const D3DXVECTOR3& p) {
    if (p.x < 0) return p.y < 0 ? std::vector<Weight>{{0, 0.7f}, {1, 0.3f}}
                                : std::vector<Weight>{{0, 0.5f}, {1, 0.3f}, {3, 0.2f}};
    return p.y < 0 ? std::vector<Weight>{{1, 0.4f}, {2, 0.6f}}
                   : std::vector<Weight>{{1, 0.4f}, {2, 0.4f}, {3, 0.2f}};
  }
  // Two bones for each side of the box (its four vertices), so every face
  // has two.
  static std::vector<Weight> BySide(DWORD v) {
    const DWORD side = v / 4;
    return {{side % 4, 0.75f}, {(side + 1) % 4, 0.25f}};
  }

  template <class Rule>
  void MakeSkin(Rule rule) {
    const DWORD nv = box_->GetNumVertices();
    ASSERT_EQ(D3DXCreateSkinInfoFVF(nv, box_->GetFVF(), 4, &skin_), D3D_OK);
    std::vector<DWORD> vs[4];
    std::vector<float> ws[4];
    for (DWORD v = 0; v < nv; ++v)
      for (const Weight& w : rule(v)) {
        vs[w.bone].push_back(v);
        ws[w.bone].push_back(w.weight);
      }
    for (DWORD b = 0; b < 4; ++b) {
      ASSERT_EQ(skin_->SetBoneInfluence(b, static_cast<DWORD>(vs[b].size()), vs[b].data(), ws[b].data()), D3D_OK);
      const char name[] = {'B', static_cast<char>('0' + b), 0};
      skin_->SetBoneName(b, name);
    }
  }
  void MakeCornerSkin() {
    MakeSkin([this](DWORD v) { return ByCorner(Position(v)); });
  }

  std::vector<D3DXVECTOR3> Skinned() {
    std::vector<BYTE> out(source_.size());
    EXPECT_EQ(skin_->UpdateSkinnedMesh(bones_, nullptr, source_.data(), out.data()), D3D_OK);
    std::vector<D3DXVECTOR3> p(box_->GetNumVertices());
    for (std::size_t v = 0; v < p.size(); ++v) std::memcpy(&p[v], out.data() + v * 24, 12);
    return p;
  }

  // Blends every converted vertex with its group's bones and compares it
  // with software skinning of the vertex it came from.
  void ExpectBlendsLikeSoftware(ID3DXMesh* mesh, ID3DXBuffer* combos, DWORD groups, DWORD slots, bool indexed,
                                DWORD influences, ID3DXBuffer* remap) {
    const std::vector<D3DXVECTOR3> expected = Skinned();
    const auto* combo = static_cast<const D3DXBONECOMBINATION*>(combos->GetBufferPointer());
    const DWORD* oldOf = static_cast<const DWORD*>(remap->GetBufferPointer());
    const DWORD stride = mesh->GetNumBytesPerVertex();
    ASSERT_EQ(remap->GetBufferSize(), mesh->GetNumVertices() * 4);
    const DWORD betas = indexed ? influences : influences - 1;
    ASSERT_EQ(stride, 24u + 4 * betas);
    BYTE* data = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&data)), D3D_OK);
    DWORD* attributes = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), D3D_OK);
    DWORD faces = 0;
    for (DWORD g = 0; g < groups; ++g) {
      SCOPED_TRACE(g);
      EXPECT_EQ(combo[g].AttribId, 0u);
      for (DWORD f = combo[g].FaceStart; f < combo[g].FaceStart + combo[g].FaceCount; ++f)
        EXPECT_EQ(attributes[f], g);  // attribute k draws group k
      faces += combo[g].FaceCount;
      DWORD used = 0;
      for (DWORD k = 0; k < slots; ++k) used += combo[g].BoneId[k] != UINT_MAX;
      for (DWORD k = used; k < slots; ++k) EXPECT_EQ(combo[g].BoneId[k], UINT_MAX);  // unused slots last
      for (DWORD v = combo[g].VertexStart; v < combo[g].VertexStart + combo[g].VertexCount; ++v) {
        const BYTE* at = data + v * stride;
        D3DXVECTOR3 p;
        std::memcpy(&p, at, 12);
        float w[4] = {0, 0, 0, 0};
        BYTE index[4] = {0, 1, 2, 3};
        const DWORD weights = influences - 1;
        std::memcpy(w, at + 12, 4 * weights);
        if (indexed) std::memcpy(index, at + 12 + 4 * weights, 4);
        float sum = 0;
        for (DWORD k = 0; k < weights; ++k) {
          EXPECT_GE(w[k], 0.0f);
          sum += w[k];
        }
        EXPECT_LE(sum, 1.0f + 1e-5f);
        w[weights] = 1.0f - sum;  // the last weight is implicit
        D3DXVECTOR3 blended(0, 0, 0);
        for (DWORD k = 0; k <= weights; ++k) {
          if (w[k] < 1e-6f) continue;
          ASSERT_LT(index[k], slots);
          const DWORD bone = combo[g].BoneId[index[k]];
          ASSERT_LT(bone, 4u);
          D3DXVECTOR3 t;
          D3DXVec3TransformCoord(&t, &p, &bones_[bone]);
          blended += t * w[k];
        }
        const D3DXVECTOR3& e = expected[oldOf[v]];
        EXPECT_NEAR(blended.x, e.x, 1e-4f);
        EXPECT_NEAR(blended.y, e.y, 1e-4f);
        EXPECT_NEAR(blended.z, e.z, 1e-4f);
      }
    }
    EXPECT_EQ(faces, box_->GetNumFaces());
    mesh->UnlockAttributeBuffer();
    mesh->UnlockVertexBuffer();
  }

  ID3DXMesh* box_ = nullptr;
  ID3DXSkinInfo* skin_ = nullptr;
  std::vector<BYTE> source_;
  D3DXMATRIX bones_[4];
};

TEST_F(SkinInfoTest, BonesInfluencesAndCounts) {
  MakeCornerSkin();
  EXPECT_EQ(skin_->GetNumBones(), 4u);
  EXPECT_STREQ(skin_->GetBoneName(2), "B2");
  EXPECT_EQ(skin_->GetBoneName(4), nullptr);
  D3DXMATRIX offset;
  D3DXMatrixTranslation(&offset, 1, 2, 3);
  ASSERT_EQ(skin_->SetBoneOffsetMatrix(3, &offset), D3D_OK);
  EXPECT_EQ(skin_->GetBoneOffsetMatrix(3)->_43, 3.0f);
  EXPECT_EQ(skin_->GetBoneOffsetMatrix(0)->_11, 1.0f);  // identity until set

  DWORD max = 0;
  ASSERT_EQ(skin_->GetMaxVertexInfluences(&max), D3D_OK);
  EXPECT_EQ(max, 3u);
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(box_->GetIndexBuffer(&ib), D3D_OK);
  ASSERT_EQ(skin_->GetMaxFaceInfluences(ib, box_->GetNumFaces(), &max), D3D_OK);
  ib->Release();
  EXPECT_EQ(max, 4u);

  const DWORD n = skin_->GetNumBoneInfluences(0);
  std::vector<DWORD> vertices(n);
  std::vector<float> weights(n);
  ASSERT_EQ(skin_->GetBoneInfluence(0, vertices.data(), weights.data()), D3D_OK);
  for (DWORD i = 0; i < n; ++i) {
    EXPECT_LT(Position(vertices[i]).x, 0.0f);
    EXPECT_FLOAT_EQ(weights[i], Position(vertices[i]).y < 0 ? 0.7f : 0.5f);
  }

  // A clone is a copy that goes its own way.
  ID3DXSkinInfo* clone = nullptr;
  ASSERT_EQ(skin_->Clone(&clone), D3D_OK);
  clone->SetBoneName(2, "Other");
  clone->SetBoneInfluence(0, 0, nullptr, nullptr);
  EXPECT_STREQ(clone->GetBoneName(2), "Other");
  EXPECT_STREQ(skin_->GetBoneName(2), "B2");
  EXPECT_EQ(clone->GetNumBoneInfluences(0), 0u);
  EXPECT_EQ(skin_->GetNumBoneInfluences(0), n);
  EXPECT_EQ(clone->GetNumBoneInfluences(1), skin_->GetNumBoneInfluences(1));
  clone->Release();

  // Remap takes new-to-old indices; an old vertex used twice keeps its
  // weight in both.
  std::vector<DWORD> remap(box_->GetNumVertices() + 1);
  for (DWORD v = 0; v < box_->GetNumVertices(); ++v) remap[v] = box_->GetNumVertices() - 1 - v;
  remap.back() = vertices[0];
  ASSERT_EQ(skin_->Remap(static_cast<DWORD>(remap.size()), remap.data()), D3D_OK);
  ASSERT_EQ(skin_->GetNumBoneInfluences(0), n + 1);
  std::vector<DWORD> after(n + 1);
  std::vector<float> afterWeights(n + 1);
  ASSERT_EQ(skin_->GetBoneInfluence(0, after.data(), afterWeights.data()), D3D_OK);
  for (DWORD i = 0; i <= n; ++i) {
    EXPECT_LT(Position(remap[after[i]]).x, 0.0f);
    EXPECT_FLOAT_EQ(afterWeights[i], Position(remap[after[i]]).y < 0 ? 0.7f : 0.5f);
  }

  const DWORD outOfRange = static_cast<DWORD>(remap.size());
  EXPECT_EQ(skin_->SetBoneInfluence(0, 1, &outOfRange, weights.data()), D3DERR_INVALIDCALL);
}

TEST_F(SkinInfoTest, UpdateSkinnedMeshBlendsPositionsAndNormals) {
  MakeCornerSkin();
  std::vector<BYTE> out(source_.size());
  ASSERT_EQ(skin_->UpdateSkinnedMesh(bones_, nullptr, source_.data(), out.data()), D3D_OK);
  for (DWORD v = 0; v < box_->GetNumVertices(); ++v) {
    D3DXVECTOR3 p = Position(v), n, want(0, 0, 0), wantN(0, 0, 0), got, gotN, t;
    std::memcpy(&n, source_.data() + v * 24 + 12, 12);
    for (const Weight& w : ByCorner(p)) {
      D3DXVec3TransformCoord(&t, &p, &bones_[w.bone]);
      want += t * w.weight;
      D3DXVec3TransformNormal(&t, &n, &bones_[w.bone]);
      wantN += t * w.weight;
    }
    std::memcpy(&got, out.data() + v * 24, 12);
    std::memcpy(&gotN, out.data() + v * 24 + 12, 12);
    const D3DXVECTOR3 dp = got - want, dn = gotN - wantN;
    EXPECT_NEAR(D3DXVec3Length(&dp), 0.0f, 1e-4f);
    EXPECT_NEAR(D3DXVec3Length(&dn), 0.0f, 1e-4f);
  }
}

TEST_F(SkinInfoTest, BlendedMeshGroupsUpToFourBonesWithTheLastWeightImplicit) {
  MakeCornerSkin();
  DWORD maxFace = 0, groups = 0;
  ID3DXBuffer* combos = nullptr;
  ID3DXBuffer* remap = nullptr;
  ID3DXMesh* mesh = nullptr;
  std::vector<DWORD> faceRemap(box_->GetNumFaces());
  ASSERT_EQ(skin_->ConvertToBlendedMesh(box_, kOptions, nullptr, nullptr,
                                        faceRemap.data(), &remap, &maxFace, &groups, &combos, &mesh),
            D3D_OK);
  EXPECT_EQ(maxFace, 4u);
  EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZB3 | D3DFVF_NORMAL));
  EXPECT_EQ(combos->GetBufferSize(), groups * (sizeof(D3DXBONECOMBINATION) + 4 * sizeof(DWORD)));
  ExpectBlendsLikeSoftware(mesh, combos, groups, maxFace, false, maxFace, remap);
  std::vector<bool> seen(faceRemap.size(), false);
  for (DWORD f : faceRemap) {
    ASSERT_LT(f, seen.size());
    seen[f] = true;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<long>(seen.size()));
  mesh->Release();
  combos->Release();
  remap->Release();
}

TEST_F(SkinInfoTest, IndexedBlendedMeshSplitsGroupsToThePalette) {
  struct Case {
    bool bySide;
    DWORD palette;
    DWORD influences;
    bool split;
  };
  for (const Case c : {Case{false, 26, 3, false}, Case{true, 26, 2, false}, Case{true, 2, 2, true}}) {
    SCOPED_TRACE(c.palette);
    if (skin_) skin_->Release();
    skin_ = nullptr;
    if (c.bySide) {
      MakeSkin([](DWORD v) { return BySide(v); });
    } else {
      MakeCornerSkin();
    }
    DWORD maxVertex = 0, groups = 0;
    ID3DXBuffer* combos = nullptr;
    ID3DXBuffer* remap = nullptr;
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(skin_->ConvertToIndexedBlendedMesh(box_, kOptions, c.palette,
                                                 nullptr, nullptr, nullptr, &remap, &maxVertex, &groups, &combos,
                                                 &mesh),
              D3D_OK);
    EXPECT_EQ(maxVertex, c.influences);
    const DWORD position = c.influences == 3 ? D3DFVF_XYZB3 : D3DFVF_XYZB2;
    EXPECT_EQ(mesh->GetFVF(), DWORD(position | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL));
    // Shaders read the four indices through the declaration.
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(mesh->GetDeclaration(decl), D3D_OK);
    bool indices = false;
    for (int i = 0; decl[i].Stream != 0xFF; ++i)
      if (decl[i].Usage == D3DDECLUSAGE_BLENDINDICES) {
        indices = true;
        EXPECT_EQ(decl[i].Type, D3DDECLTYPE_UBYTE4);
        EXPECT_EQ(decl[i].Offset, 12 + 4 * (c.influences - 1));
      }
    EXPECT_TRUE(indices);
    if (c.split) {
      EXPECT_GT(groups, 1u);
    } else {
      EXPECT_EQ(groups, 1u);
    }
    ExpectBlendsLikeSoftware(mesh, combos, groups, c.palette, true, maxVertex, remap);
    mesh->Release();
    combos->Release();
    remap->Release();
  }
  // A face with four bones does not fit a palette of three.
  if (skin_) skin_->Release();
  skin_ = nullptr;
  MakeCornerSkin();
  ID3DXMesh* mesh = nullptr;
  EXPECT_EQ(skin_->ConvertToIndexedBlendedMesh(box_, D3DXMESH_MANAGED, 3, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, &mesh),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh, nullptr);
}

// Faces whose vertices name more than four bones: each vertex loses its
// weakest influences once, so every group's copy of it blends alike and the
// faces meet without cracks.
TEST_F(SkinInfoTest, CopiesOfAVertexInDifferentGroupsBlendAlike) {
  const DWORD nv = box_->GetNumVertices();
  ASSERT_EQ(D3DXCreateSkinInfoFVF(nv, box_->GetFVF(), 8, &skin_), D3D_OK);
  std::vector<DWORD> vs[8];
  std::vector<float> ws[8];
  for (DWORD v = 0; v < nv; ++v) {
    // Three bones a vertex, shifting with it: a face spans up to nine.
    for (DWORD k = 0; k < 3; ++k) {
      vs[(v + k * 3) % 8].push_back(v);
      ws[(v + k * 3) % 8].push_back(0.5f - 0.15f * static_cast<float>(k) + 0.01f * static_cast<float>(v % 3));
    }
  }
  D3DXMATRIX bones[8];
  for (DWORD b = 0; b < 8; ++b) {
    ASSERT_EQ(skin_->SetBoneInfluence(b, static_cast<DWORD>(vs[b].size()), vs[b].data(), ws[b].data()), D3D_OK);
    D3DXMatrixRotationZ(&bones[b], 0.2f * static_cast<float>(b));
    bones[b]._41 = static_cast<float>(b);
  }
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer *combos = nullptr, *remap = nullptr;
  DWORD influences = 0, groups = 0;
  ASSERT_EQ(skin_->ConvertToBlendedMesh(box_, kOptions, nullptr, nullptr, nullptr, &remap, &influences, &groups,
                                        &combos, &mesh),
            D3D_OK);
  ASSERT_LE(influences, 4u);
  const auto* combo = static_cast<const D3DXBONECOMBINATION*>(combos->GetBufferPointer());
  const DWORD* oldOf = static_cast<const DWORD*>(remap->GetBufferPointer());
  const DWORD stride = mesh->GetNumBytesPerVertex();
  BYTE* data = nullptr;
  ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&data)), D3D_OK);
  std::vector<std::vector<D3DXVECTOR3>> copies(nv);
  for (DWORD g = 0; g < groups; ++g) {
    for (DWORD v = combo[g].VertexStart; v < combo[g].VertexStart + combo[g].VertexCount; ++v) {
      const BYTE* at = data + v * stride;
      D3DXVECTOR3 p;
      std::memcpy(&p, at, 12);
      float w[4] = {0, 0, 0, 0};
      std::memcpy(w, at + 12, 4 * (influences - 1));
      float sum = 0;
      for (DWORD k = 0; k + 1 < influences; ++k) sum += w[k];
      w[influences - 1] = 1.0f - sum;
      D3DXVECTOR3 blended(0, 0, 0);
      for (DWORD k = 0; k < influences; ++k) {
        if (std::fabs(w[k]) < 1e-6f) continue;
        ASSERT_NE(combo[g].BoneId[k], UINT_MAX);
        D3DXVECTOR3 t;
        D3DXVec3TransformCoord(&t, &p, &bones[combo[g].BoneId[k]]);
        blended += t * w[k];
      }
      copies[oldOf[v]].push_back(blended);
    }
  }
  mesh->UnlockVertexBuffer();
  std::size_t shared = 0;
  for (const auto& list : copies) {
    shared += list.size() > 1;
    for (const D3DXVECTOR3& c : list) {
      EXPECT_NEAR(c.x, list[0].x, 1e-5f);
      EXPECT_NEAR(c.y, list[0].y, 1e-5f);
    }
  }
  EXPECT_GT(shared, 0u);  // some vertices do sit in several groups
  mesh->Release();
  combos->Release();
  remap->Release();
}

}  // namespace
