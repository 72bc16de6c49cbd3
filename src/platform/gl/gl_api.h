// The OpenGL declarations the device uses (compatibility profile, 3.3 or later).
//
// The entry points come straight from the system's GL library; the device
// checks the context version before it calls anything newer than 1.1.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
