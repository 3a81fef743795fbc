vs_1_1
; Palette skinning with 1 bone per vertex; what the effect's technique
; computes, in view space.
;   v0 position, v1 blend weights (the last implied), v2 blend indices as a
;   colour, v3 normal, v4 texture coordinates
;   c0 (1, power, 0, 765.01): 765.01 turns an index read as a colour into
;      its first register (3 per matrix), clear of rounding down
;   c1 light direction (view space), c2-c5 projection (transposed)
;   c7 ambient + emissive, c8 diffuse
;   c9 + 3i .. c11 + 3i palette matrix i x view (transposed, three rows)
dcl_position v0
dcl_blendindices v2
dcl_normal v3
dcl_texcoord v4
mul r1, v2.zyxw, c0.wwww
mov a0.x, r1.x
m4x3 r4.xyz, v0, c[a0.x + 9]
m3x3 r5.xyz, v3, c[a0.x + 9]
mov r6.xyz, r4.xyz
mov r7.xyz, r5.xyz
mov r6.w, c0.x
m4x4 oPos, r6, c2
dp3 r8.x, r7.xyz, r7.xyz
rsq r8.x, r8.x
mul r7.xyz, r7.xyz, r8.x
dp3 r9.x, r7.xyz, c1.xyz
max r9.x, r9.x, c0.z
mad oD0.xyz, r9.x, c8, c7
mov oD0.w, c0.x
mov oT0, v4
