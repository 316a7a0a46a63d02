// The consumer's shared object: a view built with the installed math library inside it.
#pragma once

// The depth (m43) of the left-handed view from (0, 0, eyeZ) towards the origin, up +y, multiplied
// by a translation along z by shift: the library's look-at and product, called from the shared
// object.
float ViewDepth(float eyeZ, float shift);
