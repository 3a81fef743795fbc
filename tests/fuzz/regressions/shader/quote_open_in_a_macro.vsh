#d,rwwww
#definex, .w, c0.ÿÿÿÿÿÿÿÿÿÿ'ÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿx
m4x4 , r7.x(z
rsq r8.x, #r8.xx
mov oT0, v4
