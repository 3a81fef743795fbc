#include "d3d9/gl/gl_ffp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace platform::d3d9::gl {

bool FfKey::operator==(const FfKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }

std::size_t FfKeyHash::operator()(const FfKey& k) const {
  // FNV-1a over the key's bytes (BuildKey zeroes every byte first).
  const auto* p = reinterpret_cast<const unsigned char*>(&k);
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < sizeof k; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}

namespace {

bool IsThreeArgOp(DWORD op) { return op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP; }

// Which of arg0, arg1, arg2 an operation reads.
unsigned ArgsUsed(DWORD op) {
  if (op == D3DTOP_SELECTARG1) return 2;
  if (op == D3DTOP_SELECTARG2) return 4;
  if (IsThreeArgOp(op)) return 7;
  return 6;
}

bool ReadsTexture(DWORD op, const std::uint8_t args[3]) {
  if (op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM) return true;
  const unsigned used = ArgsUsed(op);
  for (int i = 0; i < 3; ++i) {
    if ((used & (1u << i)) && (args[i] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) return true;
  }
  return false;
}

bool ValidOp(DWORD op) { return op >= D3DTOP_SELECTARG1 && op <= D3DTOP_LERP; }

}  // namespace

void BuildKey(const DeviceState& s, const VertexLayout& layout, std::uint32_t boundTextures, bool points,
              bool clipControl, FfKey* key) {
  std::memset(key, 0, sizeof *key);
  FfKey& k = *key;
  const DWORD* rs = s.renderStates;
  const bool rhw = layout.position == PositionKind::Rhw;
  k.position = layout.position;
  k.normal = layout.Has(kAttribNormal);
  k.diffuse = layout.Has(kAttribDiffuse);
  k.specular = layout.Has(kAttribSpecular);
  k.pointSize = layout.Has(kAttribPointSize);
  for (int i = 0; i < 8; ++i) k.texCoordSize[i] = static_cast<std::uint8_t>(layout.TexCoordSize(i));
  k.clipControl = clipControl;
  k.points = points || rs[D3DRS_FILLMODE] == D3DFILL_POINT;

  if (!rhw) {
    const DWORD blend = rs[D3DRS_VERTEXBLEND];
    if (blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS)
      k.blendWeights = static_cast<std::uint8_t>(blend);
    // D3DVBF_0WEIGHTS with indices: one matrix, chosen by the first index.
    const bool weightsOk = k.blendWeights || blend == D3DVBF_0WEIGHTS;
    if (rs[D3DRS_INDEXEDVERTEXBLENDENABLE] && weightsOk && layout.Has(kAttribBlendIndices)) {
      k.indexedBlend = 1;
      k.indexAsColor = layout.attribs[kAttribBlendIndices].type == AttribType::Color;
    }
    k.lighting = rs[D3DRS_LIGHTING] != 0;
  }
  k.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
  if (k.lighting) {
    k.lightCount = static_cast<std::uint8_t>(std::min<DWORD>(s.activeLightCount, kMaxLights));
    for (int i = 0; i < k.lightCount; ++i) k.lightType[i] = static_cast<std::uint8_t>(s.activeLights[i].Type);
    k.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != 0;
    k.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    const bool colorVertex = rs[D3DRS_COLORVERTEX] != 0;
    auto source = [&](DWORD v) {
      if (colorVertex && v == D3DMCS_COLOR1 && k.diffuse) return MaterialSource::Color1;
      if (colorVertex && v == D3DMCS_COLOR2 && k.specular) return MaterialSource::Color2;
      return MaterialSource::Material;
    };
    k.diffuseSource = source(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
    k.ambientSource = source(rs[D3DRS_AMBIENTMATERIALSOURCE]);
    k.specularSource = source(rs[D3DRS_SPECULARMATERIALSOURCE]);
    k.emissiveSource = source(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
  }

  if (rs[D3DRS_FOGENABLE]) {
    const DWORD table = rs[D3DRS_FOGTABLEMODE];
    const DWORD vertex = rs[D3DRS_FOGVERTEXMODE];
    if (table == D3DFOG_LINEAR)
      k.fog = FogKind::TableLinear;
    else if (table == D3DFOG_EXP)
      k.fog = FogKind::TableExp;
    else if (table == D3DFOG_EXP2)
      k.fog = FogKind::TableExp2;
    else if (!rhw && vertex >= D3DFOG_EXP && vertex <= D3DFOG_LINEAR) {
      k.fog = FogKind::Vertex;
      k.vertexFogMode = static_cast<std::uint8_t>(vertex);
      k.rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
    } else if (k.specular) {
      // Without a fog mode the vertex's own fog factor (specular alpha) counts.
      k.fog = FogKind::Specular;
    }
    // Table fog runs on eye depth (w) under a W-friendly projection, and on
    // the depth-buffer z otherwise.
    if (k.fog >= FogKind::TableLinear && k.fog <= FogKind::TableExp2 && !rhw)
      k.fogFromZ = s.projection._34 == 0.0f;
  }

  if (rs[D3DRS_ALPHATESTENABLE]) {
    const DWORD f = rs[D3DRS_ALPHAFUNC];
    if (f >= D3DCMP_NEVER && f < D3DCMP_ALWAYS) k.alphaFunc = static_cast<std::uint8_t>(f);
  }
  k.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;

  for (int st = 0; st < kMaxStages; ++st) {
    const DWORD* ts = s.stageStates[st];
    const DWORD op = ts[D3DTSS_COLOROP];
    if (!ValidOp(op)) break;
    StageKey& sk = k.stages[st];
    sk.colorOp = static_cast<std::uint8_t>(op);
    const unsigned used = ArgsUsed(op);
    const DWORD colorArgs[3] = {ts[D3DTSS_COLORARG0], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2]};
    for (int i = 0; i < 3; ++i) {
      if (used & (1u << i)) sk.colorArg[i] = static_cast<std::uint8_t>(colorArgs[i] & 0x3F);
    }
    const DWORD aop = ts[D3DTSS_ALPHAOP];
    if (ValidOp(aop)) {
      sk.alphaOp = static_cast<std::uint8_t>(aop);
      const unsigned aused = ArgsUsed(aop);
      const DWORD alphaArgs[3] = {ts[D3DTSS_ALPHAARG0], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]};
      for (int i = 0; i < 3; ++i) {
        if (aused & (1u << i)) sk.alphaArg[i] = static_cast<std::uint8_t>(alphaArgs[i] & 0x3F);
      }
    }
    sk.resultTemp = ts[D3DTSS_RESULTARG] == D3DTA_TEMP;
    const bool reads =
        ReadsTexture(sk.colorOp, sk.colorArg) || (sk.alphaOp && ReadsTexture(sk.alphaOp, sk.alphaArg));
    if (reads && (boundTextures & (1u << st))) {
      sk.texture = 1;
      const DWORD tci = ts[D3DTSS_TEXCOORDINDEX];
      sk.texCoordSet = static_cast<std::uint8_t>((tci & 0xFFFF) & 7);
      sk.texCoordGen = static_cast<std::uint8_t>((tci >> 16) & 0xF);
      if (!rhw) {
        const DWORD ttf = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
        sk.transformCount = static_cast<std::uint8_t>(std::min<DWORD>(ttf & 0xFF, 4));
        sk.projected = (ttf & D3DTTFF_PROJECTED) != 0;
      }
    }
  }
}

// ---------------------------------------------------------------- GLSL

namespace {

std::string N(int i) { return std::to_string(i); }

const char* kCommonHeader = "#version 330 core\n";

// The pixel stage reads the specular colour: added to the colour, or as a
// stage argument.
bool ReadsSpecular(const FfKey& k) {
  if (k.specularEnable) return true;
  for (const StageKey& st : k.stages) {
    for (int i = 0; i < 3; ++i) {
      if ((st.colorArg[i] & D3DTA_SELECTMASK) == D3DTA_SPECULAR && st.colorOp) return true;
      if ((st.alphaArg[i] & D3DTA_SELECTMASK) == D3DTA_SPECULAR && st.alphaOp) return true;
    }
  }
  return false;
}

std::string MaterialExpr(MaterialSource s, const char* material) {
  switch (s) {
    case MaterialSource::Color1:
      return "aDiffuse";
    case MaterialSource::Color2:
      return "aSpecular";
    case MaterialSource::Material:
      break;
  }
  return material;
}

std::string GenerateVertex(const FfKey& k) {
  std::string v = kCommonHeader;
  const bool rhw = k.position == PositionKind::Rhw;
  v += "layout(location = 0) in vec4 aPosition;\n";
  if (k.blendWeights) v += "layout(location = 1) in vec4 aWeight;\n";
  if (k.indexedBlend) {
    // Matrix i of the palette: world x view in texels 7i .. 7i + 3, its
    // normal matrix in the next three.
    v += "layout(location = 2) in vec4 aIndices;\nuniform samplerBuffer uPalette;\n"
         "mat4 PaletteWV(int i) { return mat4(texelFetch(uPalette, i * 7), texelFetch(uPalette, i * 7 + 1),"
         " texelFetch(uPalette, i * 7 + 2), texelFetch(uPalette, i * 7 + 3)); }\n"
         "mat3 PaletteN(int i) { return mat3(texelFetch(uPalette, i * 7 + 4).xyz, texelFetch(uPalette, i * 7 + 5).xyz,"
         " texelFetch(uPalette, i * 7 + 6).xyz); }\n";
  }
  if (k.normal) v += "layout(location = 3) in vec3 aNormal;\n";
  if (k.pointSize) v += "layout(location = 4) in float aPointSize;\n";
  if (k.diffuse) v += "layout(location = 5) in vec4 aDiffuse;\n";
  if (k.specular) v += "layout(location = 6) in vec4 aSpecular;\n";
  for (int i = 0; i < 8; ++i) {
    if (k.texCoordSize[i]) v += "layout(location = " + N(7 + i) + ") in vec4 aTex" + N(i) + ";\n";
  }
  v += "uniform mat4 uWorldView[4];\nuniform mat3 uNormal[4];\nuniform mat4 uProjection;\n"
       "uniform vec4 uViewport;\nuniform vec4 uPointSize;\nuniform mat4 uTexMatrix[8];\n";
  if (k.lighting) {
    v += "uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive, uGlobalAmbient, uPower;\n"
         "uniform vec4 uLightDiffuse[8], uLightSpecular[8], uLightAmbient[8], uLightPosition[8],"
         " uLightDirection[8], uLightAttenuation[8], uLightSpot[8];\n";
  }
  if (k.fog == FogKind::Vertex) v += "uniform vec4 uFogParams;\n";
  const char* interp = k.flat ? "flat " : "";
  const bool specular = ReadsSpecular(k);
  v += std::string(interp) + "out vec4 vDiffuse;\n";
  if (specular) v += std::string(interp) + "out vec4 vSpecular;\n";
  if (k.fog != FogKind::None) v += "out float vFog;\n";
  for (int st = 0; st < kMaxStages; ++st) {
    if (k.stages[st].texture)
      v += std::string(k.stages[st].projected ? "out vec4" : "out vec2") + " vTex" + N(st) + ";\n";
  }

  v += "void main() {\n";
  v += "  vec4 eye = vec4(0.0, 0.0, 0.0, 1.0);\n  vec3 normal = vec3(0.0);\n";
  if (rhw) {
    // Window coordinates with D3D's pixel centres (integers) moved onto
    // GL's (half-integers); w = 1 / rhw keeps texturing perspective-correct.
    v += "  float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
         "  vec2 ndc = (aPosition.xy + 0.5 - uViewport.xy) * 2.0 / uViewport.zw - 1.0;\n";
    v += k.clipControl ? "  float z = aPosition.z;\n" : "  float z = aPosition.z * 2.0 - 1.0;\n";
    v += "  gl_Position = vec4(ndc * w, z * w, w);\n";
    v += k.fogFromZ ? "  float fogDepth = aPosition.z;\n" : "  float fogDepth = w;\n";
  } else {
    const std::string pos = k.position == PositionKind::Xyzw ? "aPosition" : "vec4(aPosition.xyz, 1.0)";
    const std::string nrm = k.normal ? "aNormal" : "vec3(0.0)";
    if (k.eyeSpace) {
      v += "  eye = " + pos + ";\n";
    } else if (k.indexedBlend) {
      v += k.indexAsColor ? "  ivec4 idx = ivec4(aIndices.zyxw * 255.001953);\n"
                          : "  ivec4 idx = ivec4(aIndices + 0.5);\n";
      v += "  float last = 1.0;\n  eye = vec4(0.0);\n";
      for (int i = 0; i <= k.blendWeights; ++i) {
        std::string w = "last";
        if (i < k.blendWeights) {
          w = "aWeight[" + N(i) + "]";
          v += "  last -= " + w + ";\n";
        }
        v += "  eye += " + w + " * (PaletteWV(idx[" + N(i) + "]) * " + pos + ");\n";
        if (k.lighting) v += "  normal += " + w + " * (PaletteN(idx[" + N(i) + "]) * " + nrm + ");\n";
      }
    } else if (k.blendWeights == 0) {
      v += "  eye = uWorldView[0] * " + pos + ";\n";
      if (k.lighting) v += "  normal = uNormal[0] * " + nrm + ";\n";
    } else {
      // n weights from the vertex, the last matrix takes what they leave.
      v += "  float last = 1.0;\n  eye = vec4(0.0);\n";
      for (int i = 0; i <= k.blendWeights; ++i) {
        std::string w;
        if (i < k.blendWeights) {
          w = "aWeight[" + N(i) + "]";
          v += "  last -= " + w + ";\n";
        } else {
          w = "last";
        }
        v += "  eye += " + w + " * (uWorldView[" + N(i) + "] * " + pos + ");\n";
        if (k.lighting) v += "  normal += " + w + " * (uNormal[" + N(i) + "] * " + nrm + ");\n";
      }
    }
    v += "  vec4 clip = uProjection * eye;\n";
    v += k.fogFromZ ? "  float fogDepth = clip.w != 0.0 ? clip.z / clip.w : clip.z;\n"
                    : "  float fogDepth = clip.w;\n";
    if (!k.clipControl) v += "  clip.z = clip.z * 2.0 - clip.w;\n";
    // Targets are stored top row first.
    v += "  clip.y = -clip.y;\n  gl_Position = clip;\n";
  }
  if (k.points) v += k.pointSize ? "  gl_PointSize = aPointSize;\n" : "  gl_PointSize = uPointSize.x;\n";

  if (k.lighting) {
    if (k.normalizeNormals) v += "  if (dot(normal, normal) > 0.0) normal = normalize(normal);\n";
    v += "  vec3 P = eye.xyz;\n";
    v += "  vec4 md = " + MaterialExpr(k.diffuseSource, "uMatDiffuse") + ";\n";
    v += "  vec4 ma = " + MaterialExpr(k.ambientSource, "uMatAmbient") + ";\n";
    v += "  vec4 ms = " + MaterialExpr(k.specularSource, "uMatSpecular") + ";\n";
    v += "  vec4 me = " + MaterialExpr(k.emissiveSource, "uMatEmissive") + ";\n";
    v += "  vec3 amb = vec3(0.0), dif = vec3(0.0), spe = vec3(0.0);\n";
    // Towards the viewer; a vertex at the eye itself has no direction.
    v += "  vec3 V = ";
    v += k.localViewer ? "dot(P, P) > 0.0 ? normalize(-P) : vec3(0.0);\n" : "vec3(0.0, 0.0, -1.0);\n";
    for (int i = 0; i < k.lightCount; ++i) {
      const std::string I = "[" + N(i) + "]";
      v += "  {\n    vec3 L; float att = 1.0;\n";
      if (k.lightType[i] == D3DLIGHT_DIRECTIONAL) {
        v += "    L = -uLightDirection" + I + ".xyz;\n";
      } else {
        v += "    vec3 d = uLightPosition" + I +
             ".xyz - P;\n    float dist = length(d);\n"
             "    L = dist > 0.0 ? d / dist : vec3(0.0);\n"
             "    vec4 a = uLightAttenuation" +
             I +
             ";\n"
             "    att = dist > a.w ? 0.0 : 1.0 / max(a.x + a.y * dist + a.z * dist * dist, 1e-6);\n";
        if (k.lightType[i] == D3DLIGHT_SPOT) {
          v += "    vec4 sp = uLightSpot" + I +
               ";\n"
               "    float rho = dot(-L, uLightDirection" +
               I +
               ".xyz);\n"
               "    float cone = rho > sp.y ? 1.0 : (rho <= sp.z ? 0.0 : "
               "pow(max((rho - sp.z) / max(sp.y - sp.z, 1e-6), 0.0), sp.x));\n"
               "    att *= cone;\n";
        }
      }
      v += "    float ndl = max(dot(normal, L), 0.0);\n";
      v += "    amb += uLightAmbient" + I + ".rgb * att;\n";
      v += "    dif += uLightDiffuse" + I + ".rgb * ndl * att;\n";
      if (k.specularEnable) {
        // (N·H)^P, where a power of 0 gives 1 whatever N·H is.
        v += "    if (ndl > 0.0) {\n"
             "      vec3 H = L + V;\n"
             "      H = dot(H, H) > 0.0 ? normalize(H) : vec3(0.0);\n"
             "      float ndh = max(dot(normal, H), 0.0);\n"
             "      spe += uLightSpecular" +
             I +
             ".rgb * (uPower.x == 0.0 ? 1.0 : pow(ndh, uPower.x)) * att;\n"
             "    }\n";
      }
      v += "  }\n";
    }
    // Vertex colour outputs are clamped to [0, 1].
    v += "  vDiffuse = clamp(vec4(me.rgb + ma.rgb * (uGlobalAmbient.rgb + amb) + md.rgb * dif, md.a), 0.0, "
         "1.0);\n";
    if (specular) v += "  vSpecular = clamp(vec4(ms.rgb * spe, ms.a), 0.0, 1.0);\n";
  } else {
    v += k.diffuse ? "  vDiffuse = aDiffuse;\n" : "  vDiffuse = vec4(1.0);\n";
    if (specular) v += k.specular ? "  vSpecular = aSpecular;\n" : "  vSpecular = vec4(0.0);\n";
  }

  switch (k.fog) {
    case FogKind::TableLinear:
    case FogKind::TableExp:
    case FogKind::TableExp2:
      v += "  vFog = fogDepth;\n";
      break;
    case FogKind::Vertex: {
      v += k.rangeFog ? "  float fd = length(eye.xyz);\n" : "  float fd = abs(eye.z);\n";
      if (k.vertexFogMode == D3DFOG_LINEAR) {
        v += "  vFog = clamp((uFogParams.x - fd) * uFogParams.y, 0.0, 1.0);\n";
      } else if (k.vertexFogMode == D3DFOG_EXP) {
        v += "  vFog = clamp(exp(-uFogParams.z * fd), 0.0, 1.0);\n";
      } else {
        v += "  vFog = clamp(exp(-(uFogParams.z * fd) * (uFogParams.z * fd)), 0.0, 1.0);\n";
      }
      break;
    }
    case FogKind::Specular:
      v += "  vFog = aSpecular.a;\n";
      break;
    case FogKind::None:
      break;
  }

  for (int st = 0; st < kMaxStages; ++st) {
    const StageKey& sk = k.stages[st];
    if (!sk.texture) continue;
    const int set = sk.texCoordSet;
    std::string tc;
    switch (sk.texCoordGen) {
      case D3DTSS_TCI_CAMERASPACENORMAL >> 16:
        tc = "vec4(normal, 1.0)";
        break;
      case D3DTSS_TCI_CAMERASPACEPOSITION >> 16:
        tc = "vec4(eye.xyz, 1.0)";
        break;
      case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR >> 16:
        tc = "vec4(reflect(normalize(eye.xyz), normalize(normal)), 1.0)";
        break;
      default: {
        const int size = k.texCoordSize[set];
        if (size == 0) {
          tc = "vec4(0.0, 0.0, 0.0, 1.0)";
        } else if (sk.transformCount) {
          // The input vector has a 1 after its last coordinate, 0 beyond.
          static const char* kPad[5] = {"", "vec4(aTex#.x, 1.0, 0.0, 0.0)", "vec4(aTex#.xy, 1.0, 0.0)",
                                        "vec4(aTex#.xyz, 1.0)", "aTex#"};
          tc = kPad[size];
          tc.replace(tc.find('#'), 1, N(set));
        } else {
          tc = "aTex" + N(set);
        }
        break;
      }
    }
    if (sk.transformCount) tc = "(uTexMatrix[" + N(st) + "] * " + tc + ")";
    // Only what the lookup reads goes to the rasteriser.
    v += "  vTex" + N(st) + " = " + (sk.projected ? tc : tc + ".xy") + ";\n";
    if (sk.projected) {
      const int c =
          sk.transformCount ? sk.transformCount : std::max(1, static_cast<int>(k.texCoordSize[set]));
      const char* comp = "xyzw";
      v += "  vTex" + N(st) + " = vec4(vTex" + N(st) + ".xyz, vTex" + N(st) + "." + comp[c - 1] + ");\n";
    }
  }
  v += "}\n";
  return v;
}

std::string ArgExpr(std::uint8_t arg, int st, bool texture) {
  std::string e;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
      e = "vDiffuse";
      break;
    case D3DTA_CURRENT:
      e = st == 0 ? "vDiffuse" : "cur";
      break;
    // A stage without a texture reads white: untextured draws keep their colour.
    case D3DTA_TEXTURE:
      e = texture ? "t" + N(st) : "vec4(1.0)";
      break;
    case D3DTA_TFACTOR:
      e = "uTextureFactor";
      break;
    case D3DTA_SPECULAR:
      e = "vSpecular";
      break;
    case D3DTA_TEMP:
      e = "tmp";
      break;
    case D3DTA_CONSTANT:
      e = "uConstant[" + N(st) + "]";
      break;
    default:
      e = "vec4(1.0)";
      break;
  }
  if (arg & D3DTA_COMPLEMENT) e = "(vec4(1.0) - " + e + ")";
  if (arg & D3DTA_ALPHAREPLICATE) e = e + ".aaaa";
  return e;
}

std::string OpExpr(std::uint8_t op, const std::uint8_t args[3], int st, bool texture) {
  const std::string a0 = ArgExpr(args[0], st, texture);
  const std::string a1 = ArgExpr(args[1], st, texture);
  const std::string a2 = ArgExpr(args[2], st, texture);
  const std::string tex = texture ? "t" + N(st) : "vec4(1.0)";
  const std::string cur = st == 0 ? "vDiffuse" : "cur";
  switch (op) {
    case D3DTOP_SELECTARG1:
      return a1;
    case D3DTOP_SELECTARG2:
      return a2;
    case D3DTOP_MODULATE:
      return a1 + " * " + a2;
    case D3DTOP_MODULATE2X:
      return a1 + " * " + a2 + " * 2.0";
    case D3DTOP_MODULATE4X:
      return a1 + " * " + a2 + " * 4.0";
    case D3DTOP_ADD:
      return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED:
      return a1 + " + " + a2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X:
      return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT:
      return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH:
      return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA:
      return "mix(" + a2 + ", " + a1 + ", vDiffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
      return "mix(" + a2 + ", " + a1 + ", " + tex + ".a)";
    case D3DTOP_BLENDFACTORALPHA:
      return "mix(" + a2 + ", " + a1 + ", uTextureFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM:
      return a1 + " + " + a2 + " * (1.0 - " + tex + ".a)";
    case D3DTOP_BLENDCURRENTALPHA:
      return "mix(" + a2 + ", " + a1 + ", " + cur + ".a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
      return a1 + " + " + a1 + ".a * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
      return a1 + " * " + a2 + " + " + a1 + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      return "(1.0 - " + a1 + ".a) * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return "(vec4(1.0) - " + a1 + ") * " + a2 + " + " + a1 + ".a";
    case D3DTOP_DOTPRODUCT3:
      return "vec4(dot(" + a1 + ".rgb - 0.5, " + a2 + ".rgb - 0.5) * 4.0)";
    case D3DTOP_MULTIPLYADD:
      return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP:
      return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default:
      return a1;  // premodulate and bump mapping: not emulated
  }
}

// Operations whose result cannot leave [0, 1] when their arguments do not
// (every argument source lies in [0, 1]).
bool InRange(std::uint8_t op) {
  switch (op) {
    case D3DTOP_SELECTARG1:
    case D3DTOP_SELECTARG2:
    case D3DTOP_MODULATE:
    case D3DTOP_ADDSMOOTH:
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDCURRENTALPHA:
    case D3DTOP_LERP:
      return true;
    default:
      return false;
  }
}

const char* CompareOp(std::uint8_t f) {
  switch (f) {
    case D3DCMP_NEVER:
      return nullptr;
    case D3DCMP_LESS:
      return "<";
    case D3DCMP_EQUAL:
      return "==";
    case D3DCMP_LESSEQUAL:
      return "<=";
    case D3DCMP_GREATER:
      return ">";
    case D3DCMP_NOTEQUAL:
      return "!=";
    case D3DCMP_GREATEREQUAL:
      return ">=";
    default:
      return "";
  }
}

std::string GenerateFragment(const FfKey& k) {
  std::string f = kCommonHeader;
  const char* interp = k.flat ? "flat " : "";
  f += std::string(interp) + "in vec4 vDiffuse;\n";
  if (ReadsSpecular(k)) f += std::string(interp) + "in vec4 vSpecular;\n";
  if (k.fog != FogKind::None) f += "in float vFog;\n";
  for (int st = 0; st < kMaxStages; ++st) {
    if (k.stages[st].texture) {
      f += std::string(k.stages[st].projected ? "in vec4" : "in vec2") + " vTex" + N(st) +
           ";\nuniform sampler2D uSampler" + N(st) + ";\n";
    }
  }
  f += "uniform vec4 uTextureFactor;\nuniform vec4 uConstant[8];\nuniform vec4 uFogColor;\nuniform vec4 "
       "uFogParams;\n";
  f += "out vec4 oColor;\n";
  f += "void main() {\n  vec4 cur = vDiffuse;\n  vec4 tmp = vec4(0.0);\n";
  for (int st = 0; st < kMaxStages && k.stages[st].colorOp; ++st) {
    const StageKey& sk = k.stages[st];
    const bool tex = sk.texture != 0;
    if (tex) {
      const std::string coord = sk.projected ? "vTex" + N(st) + ".xy / vTex" + N(st) + ".w" : "vTex" + N(st);
      f += "  vec4 t" + N(st) + " = texture(uSampler" + N(st) + ", " + coord + ");\n";
    }
    const std::string target = sk.resultTemp ? "tmp" : "cur";
    if (sk.alphaOp == sk.colorOp && std::memcmp(sk.alphaArg, sk.colorArg, 3) == 0 && InRange(sk.colorOp)) {
      // Colour and alpha alike (texture × diffuse, most of the time): one
      // vector operation keeps the shader as small as a hand-written one.
      f += "  " + target + " = " + OpExpr(sk.colorOp, sk.colorArg, st, tex) + ";\n";
      continue;
    }
    auto saturate = [](std::uint8_t op, const std::string& e) {
      return InRange(op) ? e : "clamp(" + e + ", 0.0, 1.0)";
    };
    f += "  {\n";
    f += "    vec3 c = " + saturate(sk.colorOp, "(" + OpExpr(sk.colorOp, sk.colorArg, st, tex) + ").rgb") +
         ";\n";
    if (sk.alphaOp) {
      f += "    float a = " + saturate(sk.alphaOp, "(" + OpExpr(sk.alphaOp, sk.alphaArg, st, tex) + ").a") +
           ";\n";
    } else {
      // A disabled alpha operation passes the alpha on.
      f += std::string("    float a = ") + (st == 0 ? "vDiffuse.a" : "cur.a") + ";\n";
    }
    f += "    " + target + " = vec4(c, a);\n";
    f += "  }\n";
  }
  if (k.specularEnable) f += "  cur.rgb = clamp(cur.rgb + vSpecular.rgb, 0.0, 1.0);\n";
  if (k.alphaFunc) {
    const char* op = CompareOp(k.alphaFunc);
    if (!op) {
      f += "  discard;\n";
    } else if (*op) {
      // D3D compares the 8-bit alpha with the 8-bit reference.
      f += "  if (!(floor(cur.a * 255.0 + 0.5) " + std::string(op) + " uFogParams.w)) discard;\n";
    }
  }
  switch (k.fog) {
    case FogKind::TableLinear:
      f += "  float fog = clamp((uFogParams.x - vFog) * uFogParams.y, 0.0, 1.0);\n";
      break;
    case FogKind::TableExp:
      f += "  float fog = clamp(exp(-uFogParams.z * vFog), 0.0, 1.0);\n";
      break;
    case FogKind::TableExp2:
      f += "  float fog = clamp(exp(-(uFogParams.z * vFog) * (uFogParams.z * vFog)), 0.0, 1.0);\n";
      break;
    case FogKind::Vertex:
    case FogKind::Specular:
      f += "  float fog = clamp(vFog, 0.0, 1.0);\n";
      break;
    case FogKind::None:
      break;
  }
  if (k.fog != FogKind::None) f += "  cur.rgb = mix(uFogColor.rgb, cur.rgb, fog);\n";
  f += "  oColor = cur;\n}\n";
  return f;
}

}  // namespace

FfSource GenerateShaders(const FfKey& key) { return FfSource{GenerateVertex(key), GenerateFragment(key)}; }

// ---------------------------------------------------------------- uniforms

namespace {

void Copy(const D3DMATRIX& m, float* out) { std::memcpy(out, &m, 16 * sizeof(float)); }

// The 3 × 3 inverse transpose of a row-vector matrix, stored so that GLSL's
// `mat3 * n` gives n × (M⁻¹)ᵀ. A singular matrix gives its own 3 × 3 part.
void NormalMatrix(const D3DMATRIX& m, float* out) {
  const float a = m._11, b = m._12, c = m._13;
  const float d = m._21, e = m._22, f = m._23;
  const float g = m._31, h = m._32, i = m._33;
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  if (std::fabs(det) < 1e-20f) {
    const float r[9] = {a, b, c, d, e, f, g, h, i};
    std::memcpy(out, r, sizeof r);
    return;
  }
  const float s = 1.0f / det;
  // Cofactor matrix / det is (M⁻¹)ᵀ; row-major storage read column-major by GL.
  const float r[9] = {A * s,
                      B * s,
                      C * s,
                      -(b * i - c * h) * s,
                      (a * i - c * g) * s,
                      -(a * h - b * g) * s,
                      (b * f - c * e) * s,
                      -(a * f - c * d) * s,
                      (a * e - b * d) * s};
  std::memcpy(out, r, sizeof r);
}

void Color(const D3DCOLORVALUE& c, float* out) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

void Color(D3DCOLOR c, float* out) {
  out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(c & 0xFF) / 255.0f;
  out[3] = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
}

}  // namespace

void ComputeTransforms(const DeviceState& s, const FfKey& key, TransformBlock* out) {
  const D3DVIEWPORT9& vp = s.viewport;
  out->viewport[0] = static_cast<float>(vp.X);
  out->viewport[1] = static_cast<float>(vp.Y);
  out->viewport[2] = static_cast<float>(vp.Width ? vp.Width : 1);
  out->viewport[3] = static_cast<float>(vp.Height ? vp.Height : 1);
  out->pointSize[0] = BitsFloat(s.renderStates[D3DRS_POINTSIZE]);
  out->pointSize[1] = out->pointSize[2] = out->pointSize[3] = 0.0f;
  if (key.position == PositionKind::Rhw) return;
  Copy(s.projection, out->projection);
  const int matrices = key.blendWeights + 1;
  for (int i = 0; i < matrices; ++i) {
    const D3DMATRIX wv = MultiplyMatrices(s.world[i], s.view);
    Copy(wv, out->worldView[i]);
    if (key.lighting) NormalMatrix(wv, out->normal[i]);
  }
}

void ComputePalette(const DeviceState& s, int count, float* out) {
  for (int i = 0; i < count; ++i) {
    float* m = out + static_cast<std::size_t>(i) * kPaletteTexels * 4;
    const D3DMATRIX wv = MultiplyMatrices(s.world[i], s.view);
    Copy(wv, m);
    float n[9];
    NormalMatrix(wv, n);
    for (int c = 0; c < 3; ++c) {
      m[16 + c * 4 + 0] = n[c * 3 + 0];
      m[16 + c * 4 + 1] = n[c * 3 + 1];
      m[16 + c * 4 + 2] = n[c * 3 + 2];
      m[16 + c * 4 + 3] = 0.0f;
    }
  }
}

void ComputeTexMatrices(const DeviceState& s, const FfKey& key, TexMatrixBlock* out) {
  for (int st = 0; st < kMaxStages; ++st) {
    if (key.stages[st].transformCount) Copy(s.textureTransforms[st], out->matrix[st]);
  }
}

void ComputeLights(const DeviceState& s, const FfKey& key, LightBlock* out) {
  Color(s.material.Diffuse, out->matDiffuse);
  Color(s.material.Ambient, out->matAmbient);
  Color(s.material.Specular, out->matSpecular);
  Color(s.material.Emissive, out->matEmissive);
  Color(static_cast<D3DCOLOR>(s.renderStates[D3DRS_AMBIENT]), out->globalAmbient);
  out->power[0] = s.material.Power;
  out->power[1] = out->power[2] = out->power[3] = 0.0f;
  const D3DMATRIX& v = s.view;
  for (int i = 0; i < key.lightCount; ++i) {
    const D3DLIGHT9& l = s.activeLights[i];
    Color(l.Diffuse, out->diffuse[i]);
    Color(l.Specular, out->specular[i]);
    Color(l.Ambient, out->ambient[i]);
    // Lighting happens in view space.
    const D3DVECTOR& p = l.Position;
    out->position[i][0] = p.x * v._11 + p.y * v._21 + p.z * v._31 + v._41;
    out->position[i][1] = p.x * v._12 + p.y * v._22 + p.z * v._32 + v._42;
    out->position[i][2] = p.x * v._13 + p.y * v._23 + p.z * v._33 + v._43;
    out->position[i][3] = 1.0f;
    const D3DVECTOR& d = l.Direction;
    float dx = d.x * v._11 + d.y * v._21 + d.z * v._31;
    float dy = d.x * v._12 + d.y * v._22 + d.z * v._32;
    float dz = d.x * v._13 + d.y * v._23 + d.z * v._33;
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (len > 0.0f) {
      dx /= len;
      dy /= len;
      dz /= len;
    }
    out->direction[i][0] = dx;
    out->direction[i][1] = dy;
    out->direction[i][2] = dz;
    out->direction[i][3] = 0.0f;
    out->attenuation[i][0] = l.Attenuation0;
    out->attenuation[i][1] = l.Attenuation1;
    out->attenuation[i][2] = l.Attenuation2;
    out->attenuation[i][3] = l.Range;
    out->spot[i][0] = l.Falloff;
    out->spot[i][1] = std::cos(l.Theta * 0.5f);
    out->spot[i][2] = std::cos(l.Phi * 0.5f);
    out->spot[i][3] = 0.0f;
  }
}

void ComputePixel(const DeviceState& s, PixelBlock* out) {
  const DWORD* rs = s.renderStates;
  Color(static_cast<D3DCOLOR>(rs[D3DRS_TEXTUREFACTOR]), out->textureFactor);
  for (int st = 0; st < kMaxStages; ++st)
    Color(static_cast<D3DCOLOR>(s.stageStates[st][D3DTSS_CONSTANT]), out->constants[st]);
  Color(static_cast<D3DCOLOR>(rs[D3DRS_FOGCOLOR]), out->fogColor);
  // Linear fog is (end − d) / (end − start). With start = end the scale is
  // infinite, as in Direct3D: no fog before the end, all fog beyond it. A
  // huge finite scale keeps that without the 0 × ∞ of a depth on the end.
  const float start = BitsFloat(rs[D3DRS_FOGSTART]), end = BitsFloat(rs[D3DRS_FOGEND]);
  out->fog[0] = end;
  out->fog[1] = end != start ? 1.0f / (end - start) : 1e30f;
  out->fog[2] = BitsFloat(rs[D3DRS_FOGDENSITY]);
  out->fog[3] = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF);
}

}  // namespace platform::d3d9::gl
