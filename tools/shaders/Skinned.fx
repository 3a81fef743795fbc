// Palette skinning of the characters: up to four bones per vertex from a
// palette of 26 matrices (bone offset x bone frame x world), lit by one
// directional light: ambient + max(0, N . light) x diffuse, alpha 1.
// The drawing sets every parameter below; the default technique runs.

float4 lhtDir = {0.0f, 0.0f, -1.0f, 1.0f};  // light direction, world space
float4 MaterialAmbient : MATERIALAMBIENT = {0.1f, 0.1f, 0.1f, 1.0f};
float4 MaterialDiffuse : MATERIALDIFFUSE = {0.8f, 0.8f, 0.8f, 1.0f};
texture MeshTexture;

static const int MAX_MATRICES = 26;
float4x3 mWorldMatrixArray[MAX_MATRICES] : WORLDMATRIXARRAY;
float4x4 mViewProj : VIEWPROJECTION;
float4x4 mWorld : WORLD;

int CurNumBones = 2;  // influences per vertex - 1

sampler MeshSampler = sampler_state {
  Texture = <MeshTexture>;
  MinFilter = Linear;
  MagFilter = Linear;
  MipFilter = Linear;
};

struct VS_INPUT {
  float4 Pos : POSITION;
  float4 BlendWeights : BLENDWEIGHT;
  float4 BlendIndices : BLENDINDICES;
  float3 Normal : NORMAL;
  float3 Tex0 : TEXCOORD0;
};

struct VS_OUTPUT {
  float4 Pos : POSITION;
  float4 Diffuse : COLOR;
  float2 Tex0 : TEXCOORD0;
};

VS_OUTPUT Skin(VS_INPUT i, uniform int NumBones) {
  VS_OUTPUT o;
  float3 Pos = 0.0f;
  float3 Normal = 0.0f;
  float LastWeight = 0.0f;
  // The indices arrive as a colour: back to the bytes' order.
  int4 IndexVector = D3DCOLORtoUBYTE4(i.BlendIndices);
  float BlendWeightsArray[4] = (float[4])i.BlendWeights;
  int IndexArray[4] = (int[4])IndexVector;
  for (int iBone = 0; iBone < NumBones - 1; iBone++) {
    LastWeight = LastWeight + BlendWeightsArray[iBone];
    Pos += mul(i.Pos, mWorldMatrixArray[IndexArray[iBone]]) * BlendWeightsArray[iBone];
    Normal += mul(i.Normal, mWorldMatrixArray[IndexArray[iBone]]) * BlendWeightsArray[iBone];
  }
  LastWeight = 1.0f - LastWeight;
  Pos += mul(i.Pos, mWorldMatrixArray[IndexArray[NumBones - 1]]) * LastWeight;
  Normal += mul(i.Normal, mWorldMatrixArray[IndexArray[NumBones - 1]]) * LastWeight;
  o.Pos = mul(float4(Pos.xyz, 1.0f), mViewProj);
  Normal = normalize(Normal);
  o.Diffuse.xyz = MaterialAmbient.xyz + max(0.0f, dot(Normal, lhtDir.xyz)) * MaterialDiffuse.xyz;
  o.Diffuse.w = 1.0f;
  o.Tex0 = i.Tex0.xy;
  return o;
}

VertexShader vsArray[4] = {compile vs_1_1 Skin(1), compile vs_1_1 Skin(2), compile vs_1_1 Skin(3),
                           compile vs_1_1 Skin(4)};

technique t0 {
  pass p0 {
    VertexShader = (vsArray[CurNumBones]);
    Sampler[0] = (MeshSampler);
  }
}
