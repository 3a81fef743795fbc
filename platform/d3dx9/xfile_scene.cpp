// Reads the standard templates of a parsed ".x" document. See xfile_scene.h.
#include "d3dx9/xfile_scene.h"

#include <d3dx9.h>

#include <cmath>
#include <cstring>

namespace platform::xfile {
namespace {

constexpr std::uint32_t kDeclUsageNormal = 3;
constexpr std::uint32_t kDeclUsageTexcoord = 5;
constexpr std::uint32_t kDeclUsageColor = 10;
constexpr std::uint32_t kDeclTypeFloat2 = 1;
constexpr std::uint32_t kDeclTypeFloat3 = 2;
constexpr std::uint32_t kDeclTypeColor = 4;

// Bytes of each D3DDECLTYPE, 0 for an unknown one.
std::uint32_t DeclTypeSize(std::uint32_t type) {
  static constexpr std::uint32_t kSizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
  return type < sizeof(kSizes) / sizeof(kSizes[0]) ? kSizes[type] : 0;
}

std::uint32_t ColorFromFloats(const float rgba[4]) {
  auto channel = [](float f) -> std::uint32_t {
    if (!(f > 0.0f)) return 0;
    if (f >= 1.0f) return 255;
    return static_cast<std::uint32_t>(f * 255.0f + 0.5f);
  };
  return (channel(rgba[3]) << 24) | (channel(rgba[0]) << 16) | (channel(rgba[1]) << 8) | channel(rgba[2]);
}

class SceneBuilder {
 public:
  SceneBuilder(const Document& doc, Scene& scene) : doc_(doc), scene_(scene) {}

  HRESULT Run() {
    for (const Object* obj : doc_.top) {
      if (HRESULT hr = FrameContent(*obj, false, scene_.root); FAILED(hr)) return hr;
    }
    return S_OK;
  }

 private:
  static HRESULT Bad() { return D3DXERR_INVALIDDATA; }

  HRESULT FrameContent(const Object& o, bool reference, Frame& frame) {
    const std::string& t = o.templateName;
    if (t == "Frame") {
      if (reference) return S_OK;
      Frame child;
      child.hasName = !o.name.empty();
      child.name = o.name;
      for (const Child& c : o.children) {
        if (HRESULT hr = FrameContent(*c.object, c.reference, child); FAILED(hr)) return hr;
      }
      frame.order.push_back({Frame::Kind::Frame, frame.children.size()});
      frame.children.push_back(std::move(child));
    } else if (t == "FrameTransformMatrix") {
      Matrix m;
      ValueReader r(doc_, o);
      if (!r.Floats(m.data(), 16)) return Bad();
      frame.transform = m;
      frame.order.push_back({Frame::Kind::Transform, frame.transforms.size()});
      frame.transforms.push_back(m);
    } else if (t == "Mesh") {
      if (reference) return S_OK;
      Mesh mesh;
      if (HRESULT hr = ReadMesh(o, &mesh); FAILED(hr)) return hr;
      frame.order.push_back({Frame::Kind::Mesh, frame.meshes.size()});
      frame.meshes.push_back(std::move(mesh));
    } else if (t == "AnimationSet") {
      if (reference) return S_OK;
      return ReadAnimationSet(o);
    } else if (t == "AnimTicksPerSecond") {
      ValueReader r(doc_, o);
      if (!r.Dword(&scene_.ticksPerSecond)) return Bad();
      scene_.hasTicksPerSecond = true;
    }
    // Everything else (headers, materials outside meshes, user templates) is
    // not part of the scene.
    return S_OK;
  }

  HRESULT ReadMaterial(const Object& o, Material* m) {
    ValueReader r(doc_, o);
    m->name = o.name;
    if (!r.Floats(m->diffuse, 4) || !r.Float(&m->power) || !r.Floats(m->specular, 3) ||
        !r.Floats(m->emissive, 3)) {
      return Bad();
    }
    for (const Child& c : o.children) {
      const Object& sub = *c.object;
      if (sub.templateName == "TextureFilename" && !m->hasTexture) {
        ValueReader tr(doc_, sub);
        if (!tr.String(&m->textureFilename)) return Bad();
        m->hasTexture = true;
      } else if (sub.templateName == "EffectInstance" && !m->hasEffect) {
        ValueReader er(doc_, sub);
        if (!er.String(&m->effectFilename)) return Bad();
        m->hasEffect = true;
      }
    }
    return S_OK;
  }

  // Reads `count` faces (corner count, then the corners), each corner below
  // `limit`.
  HRESULT ReadFaces(ValueReader& r, std::uint32_t count, std::uint32_t limit,
                    std::vector<std::uint32_t>* sizes, std::vector<std::uint32_t>* starts,
                    std::vector<std::uint32_t>* indices) {
    if (count > r.Left()) return Bad();
    sizes->reserve(count);
    starts->reserve(count);
    for (std::uint32_t f = 0; f < count; ++f) {
      std::uint32_t n = 0;
      if (!r.Dword(&n) || n > r.Left()) return Bad();
      sizes->push_back(n);
      starts->push_back(static_cast<std::uint32_t>(indices->size()));
      for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t v = 0;
        if (!r.Dword(&v) || v >= limit) return Bad();
        indices->push_back(v);
      }
    }
    return S_OK;
  }

  HRESULT ReadMesh(const Object& o, Mesh* mesh) {
    mesh->name = o.name;
    ValueReader r(doc_, o);
    std::uint32_t nv = 0, nf = 0;
    if (!r.Dword(&nv) || nv > r.Left() / 3) return Bad();
    mesh->positions.resize(static_cast<std::size_t>(nv) * 3);
    if (!r.Floats(mesh->positions.data(), mesh->positions.size()) || !r.Dword(&nf)) return Bad();
    if (HRESULT hr = ReadFaces(r, nf, nv, &mesh->faceSizes, &mesh->faceStarts, &mesh->faceIndices);
        FAILED(hr)) {
      return hr;
    }
    for (std::uint32_t n : mesh->faceSizes) {
      if (n < 3) return Bad();
    }
    for (const Child& c : o.children) {
      if (c.reference) continue;
      const Object& sub = *c.object;
      const std::string& t = sub.templateName;
      HRESULT hr = S_OK;
      if (t == "MeshNormals" && !mesh->hasNormals) {
        hr = ReadNormals(sub, mesh);
      } else if (t == "MeshTextureCoords" && !mesh->hasTexCoords) {
        hr = ReadTexCoords(sub, mesh);
      } else if (t == "MeshVertexColors" && !mesh->hasColors) {
        hr = ReadColors(sub, mesh);
      } else if (t == "MeshMaterialList" && !mesh->hasMaterialList) {
        hr = ReadMaterialList(sub, mesh);
      } else if (t == "XSkinMeshHeader") {
        ValueReader hr2(doc_, sub);
        if (!hr2.Dword(&mesh->maxWeightsPerVertex) || !hr2.Dword(&mesh->maxWeightsPerFace) ||
            !hr2.Dword(&mesh->boneCount)) {
          return Bad();
        }
        mesh->hasSkinHeader = true;
      } else if (t == "SkinWeights") {
        hr = ReadSkinWeights(sub, mesh);
      } else if (t == "VertexDuplicationIndices" && !mesh->hasDuplication) {
        hr = ReadDuplication(sub, mesh);
      } else if (t == "FVFData" && !mesh->hasFvfData) {
        ValueReader fr(doc_, sub);
        std::uint32_t n = 0;
        if (!fr.Dword(&mesh->fvf) || !fr.Dword(&n) || n > fr.Left()) return Bad();
        mesh->fvfData.resize(n);
        for (std::uint32_t& d : mesh->fvfData) {
          if (!fr.Dword(&d)) return Bad();
        }
        mesh->hasFvfData = true;
      } else if (t == "DeclData" && !mesh->hasDeclData) {
        hr = ReadDeclData(sub, mesh);
      }
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  HRESULT ReadNormals(const Object& o, Mesh* mesh) {
    ValueReader r(doc_, o);
    std::uint32_t nn = 0, nf = 0;
    if (!r.Dword(&nn) || nn > r.Left() / 3) return Bad();
    mesh->normals.resize(static_cast<std::size_t>(nn) * 3);
    if (!r.Floats(mesh->normals.data(), mesh->normals.size()) || !r.Dword(&nf)) return Bad();
    if (nf != mesh->FaceCount()) return Bad();
    std::vector<std::uint32_t> sizes, starts;
    if (HRESULT hr = ReadFaces(r, nf, nn, &sizes, &starts, &mesh->normalIndices); FAILED(hr)) return hr;
    if (sizes != mesh->faceSizes) return Bad();
    mesh->hasNormals = true;
    return S_OK;
  }

  HRESULT ReadTexCoords(const Object& o, Mesh* mesh) {
    ValueReader r(doc_, o);
    std::uint32_t n = 0;
    if (!r.Dword(&n) || n != mesh->VertexCount() || n > r.Left() / 2) return Bad();
    mesh->texCoords.resize(static_cast<std::size_t>(n) * 2);
    if (!r.Floats(mesh->texCoords.data(), mesh->texCoords.size())) return Bad();
    mesh->hasTexCoords = true;
    return S_OK;
  }

  HRESULT ReadColors(const Object& o, Mesh* mesh) {
    ValueReader r(doc_, o);
    std::uint32_t n = 0;
    if (!r.Dword(&n) || n > r.Left() / 5) return Bad();
    mesh->colors.assign(mesh->VertexCount(), 0xFFFFFFFFu);
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t index = 0;
      float rgba[4];
      if (!r.Dword(&index) || !r.Floats(rgba, 4) || index >= mesh->VertexCount()) return Bad();
      mesh->colors[index] = ColorFromFloats(rgba);
    }
    mesh->hasColors = true;
    return S_OK;
  }

  HRESULT ReadMaterialList(const Object& o, Mesh* mesh) {
    ValueReader r(doc_, o);
    std::uint32_t nm = 0, ni = 0;
    if (!r.Dword(&nm) || !r.Dword(&ni) || ni > r.Left()) return Bad();
    std::vector<std::uint32_t> indices(ni);
    for (std::uint32_t& i : indices) {
      if (!r.Dword(&i) || i >= nm) return Bad();
    }
    if (nm == 0) return S_OK;  // no materials: as if there were no list
    for (const Child& c : o.children) {
      if (mesh->materials.size() == nm) break;
      const Object* m = c.object;
      if (m->templateName != "Material" && c.reference) m = doc_.FindByName(c.refName, "Material");
      if (!m || m->templateName != "Material") continue;
      Material mat;
      if (HRESULT hr = ReadMaterial(*m, &mat); FAILED(hr)) return hr;
      mesh->materials.push_back(std::move(mat));
    }
    if (mesh->materials.size() < nm) return Bad();
    // Fewer indices than faces: the last one carries on.
    mesh->faceMaterials.resize(mesh->FaceCount());
    for (std::uint32_t f = 0; f < mesh->FaceCount(); ++f) {
      mesh->faceMaterials[f] = f < ni ? indices[f] : (ni ? indices[ni - 1] : 0);
    }
    mesh->hasMaterialList = true;
    return S_OK;
  }

  HRESULT ReadSkinWeights(const Object& o, Mesh* mesh) {
    ValueReader r(doc_, o);
    SkinWeights w;
    std::uint32_t n = 0;
    if (!r.String(&w.boneName) || !r.Dword(&n) || n > r.Left() / 2) return Bad();
    w.vertices.resize(n);
    w.weights.resize(n);
    for (std::uint32_t& v : w.vertices) {
      if (!r.Dword(&v) || v >= mesh->VertexCount()) return Bad();
    }
    if (!r.Floats(w.weights.data(), n) || !r.Floats(w.offset.data(), 16)) return Bad();
    mesh->skin.push_back(std::move(w));
    return S_OK;
  }

  HRESULT ReadDuplication(const Object& o, Mesh* mesh) {
    ValueReader r(doc_, o);
    std::uint32_t n = 0;
    if (!r.Dword(&n) || !r.Dword(&mesh->originalVertices) || n != mesh->VertexCount() || n > r.Left())
      return Bad();
    if (mesh->originalVertices > n) return Bad();
    mesh->duplication.resize(n);
    for (std::uint32_t& d : mesh->duplication) {
      if (!r.Dword(&d) || d >= n) return Bad();
    }
    mesh->hasDuplication = true;
    return S_OK;
  }

  // Vertex data in a declaration's layout. Normals, the first texture
  // coordinates and the first colour are taken from it when the mesh has no
  // template of its own for them; other elements (tangents...) are kept only.
  HRESULT ReadDeclData(const Object& o, Mesh* mesh) {
    ValueReader r(doc_, o);
    std::uint32_t ne = 0, nd = 0;
    if (!r.Dword(&ne) || ne > r.Left() / 4) return Bad();
    mesh->declElements.resize(ne);
    std::uint32_t stride = 0;
    for (VertexElement& e : mesh->declElements) {
      if (!r.Dword(&e.type) || !r.Dword(&e.method) || !r.Dword(&e.usage) || !r.Dword(&e.usageIndex))
        return Bad();
      const std::uint32_t size = DeclTypeSize(e.type);
      if (size == 0) return Bad();
      stride += size;
    }
    if (!r.Dword(&nd) || nd > r.Left()) return Bad();
    const std::uint64_t expected = static_cast<std::uint64_t>(stride / 4) * mesh->VertexCount();
    if (nd != expected) return Bad();
    mesh->declData.resize(nd);
    for (std::uint32_t& d : mesh->declData) {
      if (!r.Dword(&d)) return Bad();
    }
    mesh->hasDeclData = true;

    const std::uint32_t nv = mesh->VertexCount();
    const std::uint32_t words = stride / 4;
    auto floatAt = [&](std::uint32_t v, std::uint32_t word) {
      float f;
      std::memcpy(&f, &mesh->declData[static_cast<std::size_t>(v) * words + word], 4);
      return f;
    };
    std::uint32_t offset = 0;  // in words
    for (const VertexElement& e : mesh->declElements) {
      if (e.usageIndex == 0 && e.usage == kDeclUsageNormal && e.type == kDeclTypeFloat3 &&
          !mesh->hasNormals) {
        mesh->normals.resize(static_cast<std::size_t>(nv) * 3);
        for (std::uint32_t v = 0; v < nv; ++v) {
          for (std::uint32_t k = 0; k < 3; ++k) mesh->normals[v * 3 + k] = floatAt(v, offset + k);
        }
        mesh->normalIndices = mesh->faceIndices;
        mesh->hasNormals = true;
      } else if (e.usageIndex == 0 && e.usage == kDeclUsageTexcoord && e.type == kDeclTypeFloat2 &&
                 !mesh->hasTexCoords) {
        mesh->texCoords.resize(static_cast<std::size_t>(nv) * 2);
        for (std::uint32_t v = 0; v < nv; ++v) {
          for (std::uint32_t k = 0; k < 2; ++k) mesh->texCoords[v * 2 + k] = floatAt(v, offset + k);
        }
        mesh->hasTexCoords = true;
      } else if (e.usageIndex == 0 && e.usage == kDeclUsageColor && e.type == kDeclTypeColor &&
                 !mesh->hasColors) {
        mesh->colors.resize(nv);
        for (std::uint32_t v = 0; v < nv; ++v)
          mesh->colors[v] = mesh->declData[static_cast<std::size_t>(v) * words + offset];
        mesh->hasColors = true;
      }
      offset += DeclTypeSize(e.type) / 4;
    }
    return S_OK;
  }

  HRESULT ReadAnimationSet(const Object& o) {
    AnimationSet set;
    set.name = o.name;
    for (const Child& c : o.children) {
      if (c.reference || c.object->templateName != "Animation") continue;
      Animation anim;
      if (HRESULT hr = ReadAnimation(*c.object, &anim); FAILED(hr)) return hr;
      set.animations.push_back(std::move(anim));
    }
    scene_.animationSets.push_back(std::move(set));
    return S_OK;
  }

  HRESULT ReadAnimation(const Object& o, Animation* anim) {
    anim->name = o.name;
    for (const Child& c : o.children) {
      const Object& sub = *c.object;
      if (c.reference) {
        if (anim->frameName.empty()) anim->frameName = c.refName.empty() ? sub.name : c.refName;
        continue;
      }
      if (sub.templateName == "AnimationKey") {
        ValueReader r(doc_, sub);
        AnimationKey key;
        std::uint32_t n = 0;
        if (!r.Dword(&key.keyType) || !r.Dword(&n) || n > r.Left() / 2) return Bad();
        key.times.resize(n);
        key.valueCounts.resize(n);
        for (std::uint32_t k = 0; k < n; ++k) {
          std::uint32_t count = 0;
          if (!r.Dword(&key.times[k]) || !r.Dword(&count) || count > r.Left()) return Bad();
          key.valueCounts[k] = count;
          const std::size_t at = key.values.size();
          key.values.resize(at + count);
          if (!r.Floats(key.values.data() + at, count)) return Bad();
        }
        anim->keys.push_back(std::move(key));
      } else if (sub.templateName == "AnimationOptions") {
        ValueReader r(doc_, sub);
        if (!r.Dword(&anim->openClosed) || !r.Dword(&anim->positionQuality)) return Bad();
        anim->hasOptions = true;
      } else if (sub.templateName == "Frame" && anim->frameName.empty()) {
        anim->frameName = sub.name;  // some writers nest the frame instead of referring to it
      }
    }
    return S_OK;
  }

  const Document& doc_;
  Scene& scene_;
};

}  // namespace

Matrix IdentityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

HRESULT BuildScene(const Document& doc, Scene* scene) {
  *scene = Scene();
  HRESULT hr = SceneBuilder(doc, *scene).Run();
  if (FAILED(hr)) *scene = Scene();
  return hr;
}

HRESULT LoadScene(const char* windowsName, Scene* scene) {
  Document doc;
  HRESULT hr = ParseFile(windowsName, &doc);
  if (FAILED(hr)) {
    *scene = Scene();
    return hr;
  }
  return BuildScene(doc, scene);
}

HRESULT LoadSceneFromMemory(const void* data, std::size_t size, Scene* scene) {
  Document doc;
  HRESULT hr = ParseMemory(data, size, &doc);
  if (FAILED(hr)) {
    *scene = Scene();
    return hr;
  }
  return BuildScene(doc, scene);
}

}  // namespace platform::xfile
