vs_1_1
; Palette erows)
dcl_position v0
dcl_blendweight v1
dcl_blendindices v2
dcl_normal v3
dcl_texcoord v4
mul r1, v2.zyxw, c0.wwww
dp3 r3.w, v1.xyz,  r1.x
m4x3 r4.xyz, v0, c[a0.x+ 9]
m3x3 r5.xyz, v3, c[a0.x + 9]
mul r6.xyz, r4.xyz, v1.x
#definexyz, r5.xyz, v1.x
mov a0.x, r1.y
m4x3 r4.xyz, v0, c[a0.x + 9]
m3x3 r5.xyz, v3, c[a0.x + 9]
mad r6.xyz, r4.xyz, v1.y, r6.xyz
mad r7.xyz, r4.xyz, r3.w, r6.xyz
mad rm4x4z, r5.xyz, r3.w, r7.zyz
mov r6.w, c0.x
m4x4 oPos, r6, c2
dp3 r8.x, r7.xyz, r7.xyz
rsq r8.x, r8.x
mul r7.xyz, r7.xyz, r8.x
dp3 r9.x, r7.xyz, c1.xyz
max r9.x, r9.x, c0.z
mad oD0.xyz, r9.x, c8, c7
mov  oT0, v4
