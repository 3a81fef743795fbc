// D3DX effects over the built-in skinning technique, and vertex-shader
// assembly: what a file may declare, what a pass hands the device, what End
// restores, and the token streams the assembler makes.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <memory>
#include <string>

#include "d3d9/device.h"
#include "d3d9_test_device.h"
#include "support/skinned_model.h"
#include "support/scratch_dir.h"

namespace {

class EffectTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    dir_ = std::make_unique<ScratchDir>("effect_test");
    ASSERT_TRUE(skinned::CopyShaders(dir_->Root()));
  }
  void TearDown() override {
    if (effect_) effect_->Release();
    dir_.reset();
    DeviceTest::TearDown();
  }
  HRESULT FromText(const std::string& text, std::string* errors = nullptr) {
    ID3DXBuffer* e = nullptr;
    const HRESULT hr = D3DXCreateEffect(device_, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0,
                                        nullptr, &effect_, &e);
    if (e) {
      if (errors) *errors = static_cast<const char*>(e->GetBufferPointer());
      e->Release();
    }
    return hr;
  }

  ID3DXEffect* effect_ = nullptr;
  std::unique_ptr<ScratchDir> dir_;
};

TEST_F(EffectTest, TheDataTreesEffectLoadsByItsWindowsNameWithItsDefaults) {
  ASSERT_EQ(D3DXCreateEffectFromFileA(device_, "SKINNED.FX", nullptr, nullptr, 0, nullptr, &effect_, nullptr), D3D_OK);
  D3DXEFFECT_DESC desc{};
  ASSERT_EQ(effect_->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Techniques, 1u);
  D3DXHANDLE h = effect_->GetParameterByName(nullptr, "CurNumBones");
  ASSERT_NE(h, nullptr);
  INT n = 0;
  EXPECT_EQ(effect_->GetInt(h, &n), D3D_OK);
  EXPECT_EQ(n, 2);
  D3DXVECTOR4 v;
  EXPECT_EQ(effect_->GetVector("lhtDir", &v), D3D_OK);  // a name serves as a handle
  EXPECT_EQ(v.z, -1.0f);
  D3DXPARAMETER_DESC p{};
  ASSERT_EQ(effect_->GetParameterDesc("mWorldMatrixArray", &p), D3D_OK);
  EXPECT_EQ(p.Elements, 26u);  // sized by the file's static constant
  EXPECT_EQ(p.Columns, 3u);
  EXPECT_EQ(effect_->SetVector("NoSuchThing", &v), D3DERR_INVALIDCALL);

  ID3DXEffect* missing = nullptr;
  EXPECT_EQ(D3DXCreateEffectFromFileA(device_, "Absent.fx", nullptr, nullptr, 0, nullptr, &missing, nullptr),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(missing, nullptr);
}

TEST_F(EffectTest, AFileTheTechniqueCannotHonourIsRefusedWithItsReason) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"float4 lhtDir; float4 Glow; technique t { pass p { } }", "Glow"},
      {"float4 lhtDir;", "no technique"},
      {"float4x4 mWorldMatrixArray[40]; technique t { pass p { } }", "mWorldMatrixArray"},
      {"float3 MaterialDiffuse; technique t { pass p { } }", "MaterialDiffuse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string errors;
    EXPECT_EQ(FromText(c.text, &errors), E_FAIL);
    EXPECT_EQ(effect_, nullptr);
    EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
  }
}

// A pass hands the parameters to the device and binds "MeshTexture"; End
// takes them away and restores the vertex shader, and the texture only when
// sampler state is saved.
TEST_F(EffectTest, PassesCarryTheParametersAndEndRestoresWhatBeginSaved) {
  ASSERT_EQ(D3DXCreateEffectFromFileA(device_, "Skinned.fx", nullptr, nullptr, 0, nullptr, &effect_, nullptr), D3D_OK);
  IDirect3DTexture9 *mine = nullptr, *before = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &mine, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &before, nullptr), D3D_OK);
  D3DXMATRIX palette[3];
  for (int i = 0; i < 3; ++i) D3DXMatrixTranslation(&palette[i], static_cast<float>(i), 0, 0);
  const D3DXVECTOR4 ambient(0.35f, 0.35f, 0.35f, 1.0f);
  effect_->SetMatrixArray("mWorldMatrixArray", palette, 3);
  effect_->SetVector("MaterialAmbient", &ambient);
  effect_->SetTexture("MeshTexture", mine);
  effect_->SetInt("CurNumBones", 3);

  for (DWORD flags : {DWORD{0}, DWORD{D3DXFX_DONOTSAVESAMPLERSTATE}}) {
    SCOPED_TRACE(flags);
    device_->SetTexture(0, before);
    UINT passes = 0;
    ASSERT_EQ(effect_->Begin(&passes, flags), D3D_OK);
    EXPECT_EQ(passes, 1u);
    EXPECT_EQ(effect_->BeginPass(1), D3DERR_INVALIDCALL);
    ASSERT_EQ(effect_->BeginPass(0), D3D_OK);
    const platform::d3d9::SkinningEffectState* s = platform::d3d9::DeviceOf(device_)->skinningEffect();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->influences, 4);
    EXPECT_EQ(s->palette[2][12], 2.0f);  // row 4 of entry 2: its translation
    EXPECT_EQ(s->palette[2][15], 1.0f);  // float4x3: the fourth column is (0, 0, 0, 1)
    EXPECT_EQ(s->materialAmbient[0], 0.35f);
    IDirect3DBaseTexture9* bound = nullptr;
    device_->GetTexture(0, &bound);
    EXPECT_EQ(bound, mine);
    bound->Release();
    // A change inside the pass takes effect at CommitChanges.
    effect_->SetInt("CurNumBones", 0);
    EXPECT_EQ(s->influences, 4);
    effect_->CommitChanges();
    EXPECT_EQ(platform::d3d9::DeviceOf(device_)->skinningEffect()->influences, 1);
    effect_->SetInt("CurNumBones", 3);
    EXPECT_EQ(effect_->EndPass(), D3D_OK);
    EXPECT_EQ(effect_->End(), D3D_OK);
    EXPECT_EQ(platform::d3d9::DeviceOf(device_)->skinningEffect(), nullptr);
    device_->GetTexture(0, &bound);
    EXPECT_EQ(bound, flags ? static_cast<IDirect3DBaseTexture9*>(mine) : before);
    bound->Release();
  }
  device_->SetTexture(0, nullptr);
  effect_->SetTexture("MeshTexture", nullptr);
  mine->Release();
  before->Release();
}

TEST_F(EffectTest, ShaderTextAssemblesIntoVersion1TokensAndBadTextFailsWithAMessage) {
  for (const char* name : {"skinmesh1.vsh", "skinmesh2.vsh", "skinmesh3.vsh", "skinmesh4.vsh"}) {
    SCOPED_TRACE(name);
    ID3DXBuffer* code = nullptr;
    ASSERT_EQ(D3DXAssembleShaderFromFileA(name, nullptr, nullptr, 0, &code, nullptr), D3D_OK);
    const DWORD* t = static_cast<const DWORD*>(code->GetBufferPointer());
    const UINT n = code->GetBufferSize() / 4;
    EXPECT_EQ(t[0], D3DVS_VERSION(1, 1));
    EXPECT_EQ(D3DXGetShaderVersion(t), D3DVS_VERSION(1, 1));
    EXPECT_EQ(t[n - 1], 0x0000FFFFu);
    // vs_1_x instruction tokens carry no length.
    for (UINT i = 1; i + 1 < n; ++i) {
      if ((t[i] & 0xFFFF) == 0xFFFE) {
        i += (t[i] >> 16) & 0x7FFF;
      } else if (!(t[i] & 0x80000000u)) {
        EXPECT_EQ(t[i] & 0x0F000000u, 0u) << i;
      }
    }
    IDirect3DVertexShader9* vs = nullptr;
    EXPECT_EQ(device_->CreateVertexShader(t, &vs), D3D_OK);
    if (vs) vs->Release();
    code->Release();
  }

  // The message is in the error buffer, and in the debugger output, which
  // only WINGFALL_VERBOSE shows: a normal run prints nothing.
  const char bad[] = "vs_1_1\nmov oPos, v0\nfrobnicate r0, v1\n";
  for (bool verbose : {false, true}) {
    platform::Switches s = platform::GetSwitches();
    s.verbose = verbose;
    platform::SetSwitchesForTest(s);
    testing::internal::CaptureStderr();
    ID3DXBuffer *code = nullptr, *errors = nullptr;
    EXPECT_EQ(D3DXAssembleShader(bad, sizeof bad - 1, nullptr, nullptr, 0, &code, &errors), D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXAssembleShaderFromFileA("no such shader.vsh", nullptr, nullptr, 0, &code, nullptr),
              D3DXERR_INVALIDDATA);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("error"), std::string::npos);
    EXPECT_EQ(printed.find("D3DXAssembleShader") != std::string::npos, verbose) << printed;
    EXPECT_EQ(printed.find("cannot read no such shader.vsh") != std::string::npos, verbose) << printed;
    errors->Release();
  }
}

// The assembler reads past its own buffers on some version statements
// (vs_1_1999 and the like): a statement that names no shader version is
// refused with a message before the text reaches it.
TEST_F(EffectTest, AVersionStatementThatNamesNoShaderVersionIsRefused) {
  for (const char* version : {"vs_1_1999", "vs_1_19999", "vs_2_0999", "vs_4_0", "vs_1_", "ps_1_9", "vs.1.1999"}) {
    SCOPED_TRACE(version);
    const std::string text = std::string("; comment\n") + version + "\nmov oPos, v0\n";
    ID3DXBuffer *code = nullptr, *errors = nullptr;
    EXPECT_EQ(D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &code, &errors),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(code, nullptr);
    ASSERT_NE(errors, nullptr);
    const std::string message = static_cast<const char*>(errors->GetBufferPointer());
    EXPECT_NE(message.find(std::string("unknown shader version ") + version), std::string::npos) << message;
    errors->Release();
  }
  for (const char* version : {"vs_1_1", "VS.1.1", "vs_2_0", "vs_2_x"}) {
    SCOPED_TRACE(version);
    const std::string text = std::string(version) + "\ndcl_position v0\nmov oPos, v0\n";
    ID3DXBuffer* code = nullptr;
    EXPECT_EQ(D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &code, nullptr),
              D3D_OK);
    if (code) code->Release();
  }
}

// The assembler's preprocessor divides by zero in a condition without a
// check, which ends the process: a directive that divides is refused when
// the text has a condition; comments in directives and plain text pass.
TEST_F(EffectTest, ADivisionInAPreprocessorConditionIsRefused) {
  const char* const refused[] = {"#if 1/0\n#endif\n", "#define Z 0\n#if 1 % Z\n#endif\n",
                                 "#define D 1 \\\n /0\n#if D\n#endif\n", "#if_5s________SUB________te/e effes"};
  for (const char* pre : refused) {
    SCOPED_TRACE(pre);
    const std::string text = std::string(pre) + "\nvs_1_1\ndcl_position v0\nmov oPos, v0\n";
    ID3DXBuffer *code = nullptr, *errors = nullptr;
    EXPECT_EQ(D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &code, &errors),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(code, nullptr);
    ASSERT_NE(errors, nullptr);
    const std::string message = static_cast<const char*>(errors->GetBufferPointer());
    EXPECT_NE(message.find("division in a preprocessor expression"), std::string::npos) << message;
    errors->Release();
  }
  const char* const accepted[] = {"#if 1 // a/b\n#endif\n", "#if 1 /* 5%2 */\n#endif\n", "#define H 1/2\n"};
  for (const char* pre : accepted) {
    SCOPED_TRACE(pre);
    const std::string text = std::string(pre) + "vs_1_1\ndcl_position v0\nmov oPos, v0 // a/b\n";
    ID3DXBuffer* code = nullptr;
    EXPECT_EQ(D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &code, nullptr),
              D3D_OK);
    if (code) code->Release();
  }
}

// The assembler's preprocessor expands a macro that names itself without
// end; the assembly fails within its allocation budget instead of taking
// the machine's memory.
TEST_F(EffectTest, AMacroThatNamesItselfFailsTheAssemblyInBoundedMemory) {
  const char text[] = "vs_1_1\n#define xyz , r5.xyz, v1.x\ndcl_position v0\nmov r4.xyz, v0\n";
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  ID3DXBuffer *code = nullptr, *errors = nullptr;
  EXPECT_EQ(D3DXAssembleShader(text, sizeof text - 1, nullptr, nullptr, 0, &code, &errors), D3DXERR_INVALIDDATA);
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(code, nullptr);
  ASSERT_NE(errors, nullptr);
  errors->Release();
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 512L * 1024);  // KiB
}

// The preprocessor never returns from a quote left open at the end of what
// it reads, a macro's body included: a line that ends inside a quote is
// refused before the text reaches it; quotes closed, or in comments, pass.
TEST_F(EffectTest, ALineThatEndsInsideAQuoteIsRefused) {
  const struct {
    const char* text;
    long line;  // of the open quote, 0 for none
  } cases[] = {
      {"vs_1_1\n#define y c0.'x\ndcl_position v0\nmov oPos, v0\nmov r0.y, v0\n", 2},
      {"vs_1_1\ndcl_position v0\nmov oPos, v0\n\"abc", 4},
      {"vs_1_1\ndcl_position v0 ; it's a comment\n/* don't\n */ mov oPos, v0 // isn't\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ID3DXBuffer *code = nullptr, *errors = nullptr;
    const HRESULT hr = D3DXAssembleShader(c.text, static_cast<UINT>(std::strlen(c.text)), nullptr, nullptr, 0,
                                          &code, &errors);
    if (c.line == 0) {
      EXPECT_EQ(hr, D3D_OK);
    } else {
      EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
      ASSERT_NE(errors, nullptr);
      const std::string message = static_cast<const char*>(errors->GetBufferPointer());
      EXPECT_NE(message.find("(" + std::to_string(c.line) + "): error: newline in constant"), std::string::npos)
          << message;
    }
    if (code) code->Release();
    if (errors) errors->Release();
  }
}

}  // namespace
