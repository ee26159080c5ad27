// Every OpenGL entry point the engine calls, as one list: X(extension, name). The extension is the
// text that must be in GL_EXTENSIONS for the loader to fetch the name, or nullptr for the core
// OpenGL 1.1 and 1.2 functions, which are always fetched. Generated from the Khronos headers;
// add a line when a new function is needed.
#pragma once

// OpenGL 1.1.
#define KV_GL_ENTRY_POINTS_1_1(X) \
  X(nullptr, glClearIndex) \
  X(nullptr, glClearColor) \
  X(nullptr, glClear) \
  X(nullptr, glIndexMask) \
  X(nullptr, glColorMask) \
  X(nullptr, glAlphaFunc) \
  X(nullptr, glBlendFunc) \
  X(nullptr, glLogicOp) \
  X(nullptr, glCullFace) \
  X(nullptr, glFrontFace) \
  X(nullptr, glPointSize) \
  X(nullptr, glLineWidth) \
  X(nullptr, glLineStipple) \
  X(nullptr, glPolygonMode) \
  X(nullptr, glPolygonOffset) \
  X(nullptr, glPolygonStipple) \
  X(nullptr, glGetPolygonStipple) \
  X(nullptr, glEdgeFlag) \
  X(nullptr, glEdgeFlagv) \
  X(nullptr, glScissor) \
  X(nullptr, glClipPlane) \
  X(nullptr, glGetClipPlane) \
  X(nullptr, glDrawBuffer) \
  X(nullptr, glReadBuffer) \
  X(nullptr, glEnable) \
  X(nullptr, glDisable) \
  X(nullptr, glIsEnabled) \
  X(nullptr, glEnableClientState) \
  X(nullptr, glDisableClientState) \
  X(nullptr, glGetBooleanv) \
  X(nullptr, glGetDoublev) \
  X(nullptr, glGetFloatv) \
  X(nullptr, glGetIntegerv) \
  X(nullptr, glPushAttrib) \
  X(nullptr, glPopAttrib) \
  X(nullptr, glPushClientAttrib) \
  X(nullptr, glPopClientAttrib) \
  X(nullptr, glRenderMode) \
  X(nullptr, glGetError) \
  X(nullptr, glGetString) \
  X(nullptr, glFinish) \
  X(nullptr, glFlush) \
  X(nullptr, glHint) \
  X(nullptr, glClearDepth) \
  X(nullptr, glDepthFunc) \
  X(nullptr, glDepthMask) \
  X(nullptr, glDepthRange) \
  X(nullptr, glClearAccum) \
  X(nullptr, glAccum) \
  X(nullptr, glMatrixMode) \
  X(nullptr, glOrtho) \
  X(nullptr, glFrustum) \
  X(nullptr, glViewport) \
  X(nullptr, glPushMatrix) \
  X(nullptr, glPopMatrix) \
  X(nullptr, glLoadIdentity) \
  X(nullptr, glLoadMatrixd) \
  X(nullptr, glLoadMatrixf) \
  X(nullptr, glMultMatrixd) \
  X(nullptr, glMultMatrixf) \
  X(nullptr, glRotated) \
  X(nullptr, glRotatef) \
  X(nullptr, glScaled) \
  X(nullptr, glScalef) \
  X(nullptr, glTranslated) \
  X(nullptr, glTranslatef) \
  X(nullptr, glIsList) \
  X(nullptr, glDeleteLists) \
  X(nullptr, glGenLists) \
  X(nullptr, glNewList) \
  X(nullptr, glEndList) \
  X(nullptr, glCallList) \
  X(nullptr, glCallLists) \
  X(nullptr, glListBase) \
  X(nullptr, glBegin) \
  X(nullptr, glEnd) \
  X(nullptr, glVertex2d) \
  X(nullptr, glVertex2f) \
  X(nullptr, glVertex2i) \
  X(nullptr, glVertex2s) \
  X(nullptr, glVertex3d) \
  X(nullptr, glVertex3f) \
  X(nullptr, glVertex3i) \
  X(nullptr, glVertex3s) \
  X(nullptr, glVertex4d) \
  X(nullptr, glVertex4f) \
  X(nullptr, glVertex4i) \
  X(nullptr, glVertex4s) \
  X(nullptr, glVertex2dv) \
  X(nullptr, glVertex2fv) \
  X(nullptr, glVertex2iv) \
  X(nullptr, glVertex2sv) \
  X(nullptr, glVertex3dv) \
  X(nullptr, glVertex3fv) \
  X(nullptr, glVertex3iv) \
  X(nullptr, glVertex3sv) \
  X(nullptr, glVertex4dv) \
  X(nullptr, glVertex4fv) \
  X(nullptr, glVertex4iv) \
  X(nullptr, glVertex4sv) \
  X(nullptr, glNormal3b) \
  X(nullptr, glNormal3d) \
  X(nullptr, glNormal3f) \
  X(nullptr, glNormal3i) \
  X(nullptr, glNormal3s) \
  X(nullptr, glNormal3bv) \
  X(nullptr, glNormal3dv) \
  X(nullptr, glNormal3fv) \
  X(nullptr, glNormal3iv) \
  X(nullptr, glNormal3sv) \
  X(nullptr, glIndexd) \
  X(nullptr, glIndexf) \
  X(nullptr, glIndexi) \
  X(nullptr, glIndexs) \
  X(nullptr, glIndexub) \
  X(nullptr, glIndexdv) \
  X(nullptr, glIndexfv) \
  X(nullptr, glIndexiv) \
  X(nullptr, glIndexsv) \
  X(nullptr, glIndexubv) \
  X(nullptr, glColor3b) \
  X(nullptr, glColor3d) \
  X(nullptr, glColor3f) \
  X(nullptr, glColor3i) \
  X(nullptr, glColor3s) \
  X(nullptr, glColor3ub) \
  X(nullptr, glColor3ui) \
  X(nullptr, glColor3us) \
  X(nullptr, glColor4b) \
  X(nullptr, glColor4d) \
  X(nullptr, glColor4f) \
  X(nullptr, glColor4i) \
  X(nullptr, glColor4s) \
  X(nullptr, glColor4ub) \
  X(nullptr, glColor4ui) \
  X(nullptr, glColor4us) \
  X(nullptr, glColor3bv) \
  X(nullptr, glColor3dv) \
  X(nullptr, glColor3fv) \
  X(nullptr, glColor3iv) \
  X(nullptr, glColor3sv) \
  X(nullptr, glColor3ubv) \
  X(nullptr, glColor3uiv) \
  X(nullptr, glColor3usv) \
  X(nullptr, glColor4bv) \
  X(nullptr, glColor4dv) \
  X(nullptr, glColor4fv) \
  X(nullptr, glColor4iv) \
  X(nullptr, glColor4sv) \
  X(nullptr, glColor4ubv) \
  X(nullptr, glColor4uiv) \
  X(nullptr, glColor4usv) \
  X(nullptr, glTexCoord1d) \
  X(nullptr, glTexCoord1f) \
  X(nullptr, glTexCoord1i) \
  X(nullptr, glTexCoord1s) \
  X(nullptr, glTexCoord2d) \
  X(nullptr, glTexCoord2f) \
  X(nullptr, glTexCoord2i) \
  X(nullptr, glTexCoord2s) \
  X(nullptr, glTexCoord3d) \
  X(nullptr, glTexCoord3f) \
  X(nullptr, glTexCoord3i) \
  X(nullptr, glTexCoord3s) \
  X(nullptr, glTexCoord4d) \
  X(nullptr, glTexCoord4f) \
  X(nullptr, glTexCoord4i) \
  X(nullptr, glTexCoord4s) \
  X(nullptr, glTexCoord1dv) \
  X(nullptr, glTexCoord1fv) \
  X(nullptr, glTexCoord1iv) \
  X(nullptr, glTexCoord1sv) \
  X(nullptr, glTexCoord2dv) \
  X(nullptr, glTexCoord2fv) \
  X(nullptr, glTexCoord2iv) \
  X(nullptr, glTexCoord2sv) \
  X(nullptr, glTexCoord3dv) \
  X(nullptr, glTexCoord3fv) \
  X(nullptr, glTexCoord3iv) \
  X(nullptr, glTexCoord3sv) \
  X(nullptr, glTexCoord4dv) \
  X(nullptr, glTexCoord4fv) \
  X(nullptr, glTexCoord4iv) \
  X(nullptr, glTexCoord4sv) \
  X(nullptr, glRasterPos2d) \
  X(nullptr, glRasterPos2f) \
  X(nullptr, glRasterPos2i) \
  X(nullptr, glRasterPos2s) \
  X(nullptr, glRasterPos3d) \
  X(nullptr, glRasterPos3f) \
  X(nullptr, glRasterPos3i) \
  X(nullptr, glRasterPos3s) \
  X(nullptr, glRasterPos4d) \
  X(nullptr, glRasterPos4f) \
  X(nullptr, glRasterPos4i) \
  X(nullptr, glRasterPos4s) \
  X(nullptr, glRasterPos2dv) \
  X(nullptr, glRasterPos2fv) \
  X(nullptr, glRasterPos2iv) \
  X(nullptr, glRasterPos2sv) \
  X(nullptr, glRasterPos3dv) \
  X(nullptr, glRasterPos3fv) \
  X(nullptr, glRasterPos3iv) \
  X(nullptr, glRasterPos3sv) \
  X(nullptr, glRasterPos4dv) \
  X(nullptr, glRasterPos4fv) \
  X(nullptr, glRasterPos4iv) \
  X(nullptr, glRasterPos4sv) \
  X(nullptr, glRectd) \
  X(nullptr, glRectf) \
  X(nullptr, glRecti) \
  X(nullptr, glRects) \
  X(nullptr, glRectdv) \
  X(nullptr, glRectfv) \
  X(nullptr, glRectiv) \
  X(nullptr, glRectsv) \
  X(nullptr, glVertexPointer) \
  X(nullptr, glNormalPointer) \
  X(nullptr, glColorPointer) \
  X(nullptr, glIndexPointer) \
  X(nullptr, glTexCoordPointer) \
  X(nullptr, glEdgeFlagPointer) \
  X(nullptr, glGetPointerv) \
  X(nullptr, glArrayElement) \
  X(nullptr, glDrawArrays) \
  X(nullptr, glDrawElements) \
  X(nullptr, glInterleavedArrays) \
  X(nullptr, glShadeModel) \
  X(nullptr, glLightf) \
  X(nullptr, glLighti) \
  X(nullptr, glLightfv) \
  X(nullptr, glLightiv) \
  X(nullptr, glGetLightfv) \
  X(nullptr, glGetLightiv) \
  X(nullptr, glLightModelf) \
  X(nullptr, glLightModeli) \
  X(nullptr, glLightModelfv) \
  X(nullptr, glLightModeliv) \
  X(nullptr, glMaterialf) \
  X(nullptr, glMateriali) \
  X(nullptr, glMaterialfv) \
  X(nullptr, glMaterialiv) \
  X(nullptr, glGetMaterialfv) \
  X(nullptr, glGetMaterialiv) \
  X(nullptr, glColorMaterial) \
  X(nullptr, glPixelZoom) \
  X(nullptr, glPixelStoref) \
  X(nullptr, glPixelStorei) \
  X(nullptr, glPixelTransferf) \
  X(nullptr, glPixelTransferi) \
  X(nullptr, glPixelMapfv) \
  X(nullptr, glPixelMapuiv) \
  X(nullptr, glPixelMapusv) \
  X(nullptr, glGetPixelMapfv) \
  X(nullptr, glGetPixelMapuiv) \
  X(nullptr, glGetPixelMapusv) \
  X(nullptr, glBitmap) \
  X(nullptr, glReadPixels) \
  X(nullptr, glDrawPixels) \
  X(nullptr, glCopyPixels) \
  X(nullptr, glStencilFunc) \
  X(nullptr, glStencilMask) \
  X(nullptr, glStencilOp) \
  X(nullptr, glClearStencil) \
  X(nullptr, glTexGend) \
  X(nullptr, glTexGenf) \
  X(nullptr, glTexGeni) \
  X(nullptr, glTexGendv) \
  X(nullptr, glTexGenfv) \
  X(nullptr, glTexGeniv) \
  X(nullptr, glGetTexGendv) \
  X(nullptr, glGetTexGenfv) \
  X(nullptr, glGetTexGeniv) \
  X(nullptr, glTexEnvf) \
  X(nullptr, glTexEnvi) \
  X(nullptr, glTexEnvfv) \
  X(nullptr, glTexEnviv) \
  X(nullptr, glGetTexEnvfv) \
  X(nullptr, glGetTexEnviv) \
  X(nullptr, glTexParameterf) \
  X(nullptr, glTexParameteri) \
  X(nullptr, glTexParameterfv) \
  X(nullptr, glTexParameteriv) \
  X(nullptr, glGetTexParameterfv) \
  X(nullptr, glGetTexParameteriv) \
  X(nullptr, glGetTexLevelParameterfv) \
  X(nullptr, glGetTexLevelParameteriv) \
  X(nullptr, glTexImage1D) \
  X(nullptr, glTexImage2D) \
  X(nullptr, glGetTexImage) \
  X(nullptr, glGenTextures) \
  X(nullptr, glDeleteTextures) \
  X(nullptr, glBindTexture) \
  X(nullptr, glPrioritizeTextures) \
  X(nullptr, glAreTexturesResident) \
  X(nullptr, glIsTexture) \
  X(nullptr, glTexSubImage1D) \
  X(nullptr, glTexSubImage2D) \
  X(nullptr, glCopyTexImage1D) \
  X(nullptr, glCopyTexImage2D) \
  X(nullptr, glCopyTexSubImage1D) \
  X(nullptr, glCopyTexSubImage2D) \
  X(nullptr, glMap1d) \
  X(nullptr, glMap1f) \
  X(nullptr, glMap2d) \
  X(nullptr, glMap2f) \
  X(nullptr, glGetMapdv) \
  X(nullptr, glGetMapfv) \
  X(nullptr, glGetMapiv) \
  X(nullptr, glEvalCoord1d) \
  X(nullptr, glEvalCoord1f) \
  X(nullptr, glEvalCoord1dv) \
  X(nullptr, glEvalCoord1fv) \
  X(nullptr, glEvalCoord2d) \
  X(nullptr, glEvalCoord2f) \
  X(nullptr, glEvalCoord2dv) \
  X(nullptr, glEvalCoord2fv) \
  X(nullptr, glMapGrid1d) \
  X(nullptr, glMapGrid1f) \
  X(nullptr, glMapGrid2d) \
  X(nullptr, glMapGrid2f) \
  X(nullptr, glEvalPoint1) \
  X(nullptr, glEvalPoint2) \
  X(nullptr, glEvalMesh1) \
  X(nullptr, glEvalMesh2) \
  X(nullptr, glFogf) \
  X(nullptr, glFogi) \
  X(nullptr, glFogfv) \
  X(nullptr, glFogiv) \
  X(nullptr, glFeedbackBuffer) \
  X(nullptr, glPassThrough) \
  X(nullptr, glSelectBuffer) \
  X(nullptr, glInitNames) \
  X(nullptr, glLoadName) \
  X(nullptr, glPushName) \
  X(nullptr, glPopName)

// OpenGL 1.2, with the imaging subset.
#define KV_GL_ENTRY_POINTS_1_2(X) \
  X(nullptr, glDrawRangeElements) \
  X(nullptr, glTexImage3D) \
  X(nullptr, glTexSubImage3D) \
  X(nullptr, glCopyTexSubImage3D) \
  X(nullptr, glColorTable) \
  X(nullptr, glColorSubTable) \
  X(nullptr, glColorTableParameteriv) \
  X(nullptr, glColorTableParameterfv) \
  X(nullptr, glCopyColorSubTable) \
  X(nullptr, glCopyColorTable) \
  X(nullptr, glGetColorTable) \
  X(nullptr, glGetColorTableParameterfv) \
  X(nullptr, glGetColorTableParameteriv) \
  X(nullptr, glBlendEquation) \
  X(nullptr, glBlendColor) \
  X(nullptr, glHistogram) \
  X(nullptr, glResetHistogram) \
  X(nullptr, glGetHistogram) \
  X(nullptr, glGetHistogramParameterfv) \
  X(nullptr, glGetHistogramParameteriv) \
  X(nullptr, glMinmax) \
  X(nullptr, glResetMinmax) \
  X(nullptr, glGetMinmax) \
  X(nullptr, glGetMinmaxParameterfv) \
  X(nullptr, glGetMinmaxParameteriv) \
  X(nullptr, glConvolutionFilter1D) \
  X(nullptr, glConvolutionFilter2D) \
  X(nullptr, glConvolutionParameterf) \
  X(nullptr, glConvolutionParameterfv) \
  X(nullptr, glConvolutionParameteri) \
  X(nullptr, glConvolutionParameteriv) \
  X(nullptr, glCopyConvolutionFilter1D) \
  X(nullptr, glCopyConvolutionFilter2D) \
  X(nullptr, glGetConvolutionFilter) \
  X(nullptr, glGetConvolutionParameterfv) \
  X(nullptr, glGetConvolutionParameteriv) \
  X(nullptr, glSeparableFilter2D) \
  X(nullptr, glGetSeparableFilter)

// GL_ARB_multitexture.
#define KV_GL_ENTRY_POINTS_ARB_MULTITEXTURE(X) \
  X("GL_ARB_multitexture", glActiveTextureARB) \
  X("GL_ARB_multitexture", glClientActiveTextureARB) \
  X("GL_ARB_multitexture", glMultiTexCoord1dARB) \
  X("GL_ARB_multitexture", glMultiTexCoord1dvARB) \
  X("GL_ARB_multitexture", glMultiTexCoord1fARB) \
  X("GL_ARB_multitexture", glMultiTexCoord1fvARB) \
  X("GL_ARB_multitexture", glMultiTexCoord1iARB) \
  X("GL_ARB_multitexture", glMultiTexCoord1ivARB) \
  X("GL_ARB_multitexture", glMultiTexCoord1sARB) \
  X("GL_ARB_multitexture", glMultiTexCoord1svARB) \
  X("GL_ARB_multitexture", glMultiTexCoord2dARB) \
  X("GL_ARB_multitexture", glMultiTexCoord2dvARB) \
  X("GL_ARB_multitexture", glMultiTexCoord2fARB) \
  X("GL_ARB_multitexture", glMultiTexCoord2fvARB) \
  X("GL_ARB_multitexture", glMultiTexCoord2iARB) \
  X("GL_ARB_multitexture", glMultiTexCoord2ivARB) \
  X("GL_ARB_multitexture", glMultiTexCoord2sARB) \
  X("GL_ARB_multitexture", glMultiTexCoord2svARB) \
  X("GL_ARB_multitexture", glMultiTexCoord3dARB) \
  X("GL_ARB_multitexture", glMultiTexCoord3dvARB) \
  X("GL_ARB_multitexture", glMultiTexCoord3fARB) \
  X("GL_ARB_multitexture", glMultiTexCoord3fvARB) \
  X("GL_ARB_multitexture", glMultiTexCoord3iARB) \
  X("GL_ARB_multitexture", glMultiTexCoord3ivARB) \
  X("GL_ARB_multitexture", glMultiTexCoord3sARB) \
  X("GL_ARB_multitexture", glMultiTexCoord3svARB) \
  X("GL_ARB_multitexture", glMultiTexCoord4dARB) \
  X("GL_ARB_multitexture", glMultiTexCoord4dvARB) \
  X("GL_ARB_multitexture", glMultiTexCoord4fARB) \
  X("GL_ARB_multitexture", glMultiTexCoord4fvARB) \
  X("GL_ARB_multitexture", glMultiTexCoord4iARB) \
  X("GL_ARB_multitexture", glMultiTexCoord4ivARB) \
  X("GL_ARB_multitexture", glMultiTexCoord4sARB) \
  X("GL_ARB_multitexture", glMultiTexCoord4svARB)

// GL_ARB_point_parameters.
#define KV_GL_ENTRY_POINTS_ARB_POINT_PARAMETERS(X) \
  X("GL_ARB_point_parameters", glPointParameterfARB) \
  X("GL_ARB_point_parameters", glPointParameterfvARB)

// GL_ARB_transpose_matrix.
#define KV_GL_ENTRY_POINTS_ARB_TRANSPOSE_MATRIX(X) \
  X("GL_ARB_transpose_matrix", glLoadTransposeMatrixfARB) \
  X("GL_ARB_transpose_matrix", glLoadTransposeMatrixdARB) \
  X("GL_ARB_transpose_matrix", glMultTransposeMatrixfARB) \
  X("GL_ARB_transpose_matrix", glMultTransposeMatrixdARB)

// GL_ARB_multisample.
#define KV_GL_ENTRY_POINTS_ARB_MULTISAMPLE(X) \
  X("GL_ARB_multisample", glSampleCoverageARB)

// GL_ARB_texture_compression.
#define KV_GL_ENTRY_POINTS_ARB_TEXTURE_COMPRESSION(X) \
  X("GL_ARB_texture_compression", glCompressedTexImage3DARB) \
  X("GL_ARB_texture_compression", glCompressedTexImage2DARB) \
  X("GL_ARB_texture_compression", glCompressedTexImage1DARB) \
  X("GL_ARB_texture_compression", glCompressedTexSubImage3DARB) \
  X("GL_ARB_texture_compression", glCompressedTexSubImage2DARB) \
  X("GL_ARB_texture_compression", glCompressedTexSubImage1DARB) \
  X("GL_ARB_texture_compression", glGetCompressedTexImageARB)

// GL_ARB_vertex_program.
#define KV_GL_ENTRY_POINTS_ARB_VERTEX_PROGRAM(X) \
  X("GL_ARB_vertex_program", glVertexAttrib1dARB) \
  X("GL_ARB_vertex_program", glVertexAttrib1dvARB) \
  X("GL_ARB_vertex_program", glVertexAttrib1fARB) \
  X("GL_ARB_vertex_program", glVertexAttrib1fvARB) \
  X("GL_ARB_vertex_program", glVertexAttrib1sARB) \
  X("GL_ARB_vertex_program", glVertexAttrib1svARB) \
  X("GL_ARB_vertex_program", glVertexAttrib2dARB) \
  X("GL_ARB_vertex_program", glVertexAttrib2dvARB) \
  X("GL_ARB_vertex_program", glVertexAttrib2fARB) \
  X("GL_ARB_vertex_program", glVertexAttrib2fvARB) \
  X("GL_ARB_vertex_program", glVertexAttrib2sARB) \
  X("GL_ARB_vertex_program", glVertexAttrib2svARB) \
  X("GL_ARB_vertex_program", glVertexAttrib3dARB) \
  X("GL_ARB_vertex_program", glVertexAttrib3dvARB) \
  X("GL_ARB_vertex_program", glVertexAttrib3fARB) \
  X("GL_ARB_vertex_program", glVertexAttrib3fvARB) \
  X("GL_ARB_vertex_program", glVertexAttrib3sARB) \
  X("GL_ARB_vertex_program", glVertexAttrib3svARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4NbvARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4NivARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4NsvARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4NubARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4NubvARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4NuivARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4NusvARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4bvARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4dARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4dvARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4fARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4fvARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4ivARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4sARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4svARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4ubvARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4uivARB) \
  X("GL_ARB_vertex_program", glVertexAttrib4usvARB) \
  X("GL_ARB_vertex_program", glVertexAttribPointerARB) \
  X("GL_ARB_vertex_program", glEnableVertexAttribArrayARB) \
  X("GL_ARB_vertex_program", glDisableVertexAttribArrayARB) \
  X("GL_ARB_vertex_program", glGetVertexAttribdvARB) \
  X("GL_ARB_vertex_program", glGetVertexAttribfvARB) \
  X("GL_ARB_vertex_program", glGetVertexAttribivARB) \
  X("GL_ARB_vertex_program", glGetVertexAttribPointervARB) \
  X("GL_ARB_vertex_program", glProgramStringARB) \
  X("GL_ARB_vertex_program", glBindProgramARB) \
  X("GL_ARB_vertex_program", glDeleteProgramsARB) \
  X("GL_ARB_vertex_program", glGenProgramsARB) \
  X("GL_ARB_vertex_program", glProgramEnvParameter4fvARB) \
  X("GL_ARB_vertex_program", glProgramLocalParameter4fvARB) \
  X("GL_ARB_vertex_program", glGetProgramivARB)

// GL_ARB_vertex_buffer_object.
#define KV_GL_ENTRY_POINTS_ARB_VERTEX_BUFFER_OBJECT(X) \
  X("GL_ARB_vertex_buffer_object", glBindBufferARB) \
  X("GL_ARB_vertex_buffer_object", glDeleteBuffersARB) \
  X("GL_ARB_vertex_buffer_object", glGenBuffersARB) \
  X("GL_ARB_vertex_buffer_object", glIsBufferARB) \
  X("GL_ARB_vertex_buffer_object", glBufferDataARB) \
  X("GL_ARB_vertex_buffer_object", glBufferSubDataARB) \
  X("GL_ARB_vertex_buffer_object", glGetBufferSubDataARB) \
  X("GL_ARB_vertex_buffer_object", glMapBufferARB) \
  X("GL_ARB_vertex_buffer_object", glUnmapBufferARB) \
  X("GL_ARB_vertex_buffer_object", glGetBufferParameterivARB) \
  X("GL_ARB_vertex_buffer_object", glGetBufferPointervARB)

// GL_ARB_shader_objects.
#define KV_GL_ENTRY_POINTS_ARB_SHADER_OBJECTS(X) \
  X("GL_ARB_shader_objects", glDeleteObjectARB) \
  X("GL_ARB_shader_objects", glGetHandleARB) \
  X("GL_ARB_shader_objects", glDetachObjectARB) \
  X("GL_ARB_shader_objects", glCreateShaderObjectARB) \
  X("GL_ARB_shader_objects", glShaderSourceARB) \
  X("GL_ARB_shader_objects", glCompileShaderARB) \
  X("GL_ARB_shader_objects", glCreateProgramObjectARB) \
  X("GL_ARB_shader_objects", glAttachObjectARB) \
  X("GL_ARB_shader_objects", glLinkProgramARB) \
  X("GL_ARB_shader_objects", glUseProgramObjectARB) \
  X("GL_ARB_shader_objects", glValidateProgramARB) \
  X("GL_ARB_shader_objects", glUniform1fARB) \
  X("GL_ARB_shader_objects", glUniform2fARB) \
  X("GL_ARB_shader_objects", glUniform3fARB) \
  X("GL_ARB_shader_objects", glUniform4fARB) \
  X("GL_ARB_shader_objects", glUniform1iARB) \
  X("GL_ARB_shader_objects", glUniform2iARB) \
  X("GL_ARB_shader_objects", glUniform3iARB) \
  X("GL_ARB_shader_objects", glUniform4iARB) \
  X("GL_ARB_shader_objects", glUniform1fvARB) \
  X("GL_ARB_shader_objects", glUniform2fvARB) \
  X("GL_ARB_shader_objects", glUniform3fvARB) \
  X("GL_ARB_shader_objects", glUniform4fvARB) \
  X("GL_ARB_shader_objects", glUniform1ivARB) \
  X("GL_ARB_shader_objects", glUniform2ivARB) \
  X("GL_ARB_shader_objects", glUniform3ivARB) \
  X("GL_ARB_shader_objects", glUniform4ivARB) \
  X("GL_ARB_shader_objects", glUniformMatrix2fvARB) \
  X("GL_ARB_shader_objects", glUniformMatrix3fvARB) \
  X("GL_ARB_shader_objects", glUniformMatrix4fvARB) \
  X("GL_ARB_shader_objects", glGetObjectParameterfvARB) \
  X("GL_ARB_shader_objects", glGetObjectParameterivARB) \
  X("GL_ARB_shader_objects", glGetInfoLogARB) \
  X("GL_ARB_shader_objects", glGetAttachedObjectsARB) \
  X("GL_ARB_shader_objects", glGetUniformLocationARB) \
  X("GL_ARB_shader_objects", glGetActiveUniformARB) \
  X("GL_ARB_shader_objects", glGetUniformfvARB) \
  X("GL_ARB_shader_objects", glGetUniformivARB) \
  X("GL_ARB_shader_objects", glGetShaderSourceARB)

// GL_ARB_vertex_shader.
#define KV_GL_ENTRY_POINTS_ARB_VERTEX_SHADER(X) \
  X("GL_ARB_vertex_shader", glBindAttribLocationARB) \
  X("GL_ARB_vertex_shader", glGetActiveAttribARB) \
  X("GL_ARB_vertex_shader", glGetAttribLocationARB)

// GL_ARB_occlusion_query.
#define KV_GL_ENTRY_POINTS_ARB_OCCLUSION_QUERY(X) \
  X("GL_ARB_occlusion_query", glGenQueriesARB) \
  X("GL_ARB_occlusion_query", glDeleteQueriesARB) \
  X("GL_ARB_occlusion_query", glIsQueryARB) \
  X("GL_ARB_occlusion_query", glBeginQueryARB) \
  X("GL_ARB_occlusion_query", glEndQueryARB) \
  X("GL_ARB_occlusion_query", glGetQueryivARB) \
  X("GL_ARB_occlusion_query", glGetQueryObjectivARB) \
  X("GL_ARB_occlusion_query", glGetQueryObjectuivARB)

// GL_ARB_draw_buffers.
#define KV_GL_ENTRY_POINTS_ARB_DRAW_BUFFERS(X) \
  X("GL_ARB_draw_buffers", glDrawBuffersARB)

// GL_EXT_vertex_array.
#define KV_GL_ENTRY_POINTS_EXT_VERTEX_ARRAY(X) \
  X("GL_EXT_vertex_array", glArrayElementEXT) \
  X("GL_EXT_vertex_array", glColorPointerEXT) \
  X("GL_EXT_vertex_array", glDrawArraysEXT) \
  X("GL_EXT_vertex_array", glEdgeFlagPointerEXT) \
  X("GL_EXT_vertex_array", glGetPointervEXT) \
  X("GL_EXT_vertex_array", glIndexPointerEXT) \
  X("GL_EXT_vertex_array", glNormalPointerEXT) \
  X("GL_EXT_vertex_array", glTexCoordPointerEXT) \
  X("GL_EXT_vertex_array", glVertexPointerEXT)

// GL_EXT_paletted_texture.
#define KV_GL_ENTRY_POINTS_EXT_PALETTED_TEXTURE(X) \
  X("GL_EXT_paletted_texture", glColorTableEXT) \
  X("GL_EXT_paletted_texture", glGetColorTableEXT) \
  X("GL_EXT_paletted_texture", glGetColorTableParameterivEXT) \
  X("GL_EXT_paletted_texture", glGetColorTableParameterfvEXT)

// GL_EXT_copy_texture.
#define KV_GL_ENTRY_POINTS_EXT_COPY_TEXTURE(X) \
  X("GL_EXT_copy_texture", glCopyTexImage1DEXT) \
  X("GL_EXT_copy_texture", glCopyTexImage2DEXT) \
  X("GL_EXT_copy_texture", glCopyTexSubImage1DEXT) \
  X("GL_EXT_copy_texture", glCopyTexSubImage2DEXT) \
  X("GL_EXT_copy_texture", glCopyTexSubImage3DEXT)

// GL_EXT_subtexture.
#define KV_GL_ENTRY_POINTS_EXT_SUBTEXTURE(X) \
  X("GL_EXT_subtexture", glTexSubImage1DEXT) \
  X("GL_EXT_subtexture", glTexSubImage2DEXT)

// GL_EXT_texture_object.
#define KV_GL_ENTRY_POINTS_EXT_TEXTURE_OBJECT(X) \
  X("GL_EXT_texture_object", glAreTexturesResidentEXT) \
  X("GL_EXT_texture_object", glBindTextureEXT) \
  X("GL_EXT_texture_object", glDeleteTexturesEXT) \
  X("GL_EXT_texture_object", glGenTexturesEXT) \
  X("GL_EXT_texture_object", glIsTextureEXT) \
  X("GL_EXT_texture_object", glPrioritizeTexturesEXT)

// GL_EXT_texture3D.
#define KV_GL_ENTRY_POINTS_EXT_TEXTURE3D(X) \
  X("GL_EXT_texture3D", glTexImage3DEXT) \
  X("GL_EXT_texture3D", glTexSubImage3DEXT)

// GL_EXT_index_func.
#define KV_GL_ENTRY_POINTS_EXT_INDEX_FUNC(X) \
  X("GL_EXT_index_func", glIndexFuncEXT)

// GL_EXT_index_material.
#define KV_GL_ENTRY_POINTS_EXT_INDEX_MATERIAL(X) \
  X("GL_EXT_index_material", glIndexMaterialEXT)

// GL_EXT_polygon_offset.
#define KV_GL_ENTRY_POINTS_EXT_POLYGON_OFFSET(X) \
  X("GL_EXT_polygon_offset", glPolygonOffsetEXT)

// GL_EXT_compiled_vertex_array.
#define KV_GL_ENTRY_POINTS_EXT_COMPILED_VERTEX_ARRAY(X) \
  X("GL_EXT_compiled_vertex_array", glLockArraysEXT) \
  X("GL_EXT_compiled_vertex_array", glUnlockArraysEXT)

// GL_EXT_stencil_two_side.
#define KV_GL_ENTRY_POINTS_EXT_STENCIL_TWO_SIDE(X) \
  X("GL_EXT_stencil_two_side", glActiveStencilFaceEXT)

// GL_EXT_blend_color.
#define KV_GL_ENTRY_POINTS_EXT_BLEND_COLOR(X) \
  X("GL_EXT_blend_color", glBlendColorEXT)

// GL_EXT_blend_minmax.
#define KV_GL_ENTRY_POINTS_EXT_BLEND_MINMAX(X) \
  X("GL_EXT_blend_minmax", glBlendEquationEXT)

// GL_EXT_draw_range_elements.
#define KV_GL_ENTRY_POINTS_EXT_DRAW_RANGE_ELEMENTS(X) \
  X("GL_EXT_draw_range_elements", glDrawRangeElementsEXT)

// GL_EXT_secondary_color.
#define KV_GL_ENTRY_POINTS_EXT_SECONDARY_COLOR(X) \
  X("GL_EXT_secondary_color", glSecondaryColor3bEXT) \
  X("GL_EXT_secondary_color", glSecondaryColor3bvEXT) \
  X("GL_EXT_secondary_color", glSecondaryColor3dEXT) \
  X("GL_EXT_secondary_color", glSecondaryColor3dvEXT) \
  X("GL_EXT_secondary_color", glSecondaryColor3fEXT) \
  X("GL_EXT_secondary_color", glSecondaryColor3fvEXT) \
  X("GL_EXT_secondary_color", glSecondaryColor3iEXT) \
  X("GL_EXT_secondary_color", glSecondaryColor3ivEXT) \
  X("GL_EXT_secondary_color", glSecondaryColor3sEXT) \
  X("GL_EXT_secondary_color", glSecondaryColor3svEXT) \
  X("GL_EXT_secondary_color", glSecondaryColor3ubEXT) \
  X("GL_EXT_secondary_color", glSecondaryColor3ubvEXT) \
  X("GL_EXT_secondary_color", glSecondaryColor3uiEXT) \
  X("GL_EXT_secondary_color", glSecondaryColor3uivEXT) \
  X("GL_EXT_secondary_color", glSecondaryColor3usEXT) \
  X("GL_EXT_secondary_color", glSecondaryColor3usvEXT) \
  X("GL_EXT_secondary_color", glSecondaryColorPointerEXT)

// GL_EXT_multi_draw_arrays.
#define KV_GL_ENTRY_POINTS_EXT_MULTI_DRAW_ARRAYS(X) \
  X("GL_EXT_multi_draw_arrays", glMultiDrawArraysEXT) \
  X("GL_EXT_multi_draw_arrays", glMultiDrawElementsEXT)

// GL_EXT_fog_coord.
#define KV_GL_ENTRY_POINTS_EXT_FOG_COORD(X) \
  X("GL_EXT_fog_coord", glFogCoordfEXT) \
  X("GL_EXT_fog_coord", glFogCoordfvEXT) \
  X("GL_EXT_fog_coord", glFogCoorddEXT) \
  X("GL_EXT_fog_coord", glFogCoorddvEXT) \
  X("GL_EXT_fog_coord", glFogCoordPointerEXT)

// GL_EXT_blend_func_separate.
#define KV_GL_ENTRY_POINTS_EXT_BLEND_FUNC_SEPARATE(X) \
  X("GL_EXT_blend_func_separate", glBlendFuncSeparateEXT)

// GL_EXT_multisample.
#define KV_GL_ENTRY_POINTS_EXT_MULTISAMPLE(X) \
  X("GL_EXT_multisample", glSampleMaskEXT) \
  X("GL_EXT_multisample", glSamplePatternEXT)

// GL_EXT_framebuffer_object.
#define KV_GL_ENTRY_POINTS_EXT_FRAMEBUFFER_OBJECT(X) \
  X("GL_EXT_framebuffer_object", glIsRenderbufferEXT) \
  X("GL_EXT_framebuffer_object", glBindRenderbufferEXT) \
  X("GL_EXT_framebuffer_object", glDeleteRenderbuffersEXT) \
  X("GL_EXT_framebuffer_object", glGenRenderbuffersEXT) \
  X("GL_EXT_framebuffer_object", glRenderbufferStorageEXT) \
  X("GL_EXT_framebuffer_object", glGetRenderbufferParameterivEXT) \
  X("GL_EXT_framebuffer_object", glIsFramebufferEXT) \
  X("GL_EXT_framebuffer_object", glBindFramebufferEXT) \
  X("GL_EXT_framebuffer_object", glDeleteFramebuffersEXT) \
  X("GL_EXT_framebuffer_object", glGenFramebuffersEXT) \
  X("GL_EXT_framebuffer_object", glCheckFramebufferStatusEXT) \
  X("GL_EXT_framebuffer_object", glFramebufferTexture1DEXT) \
  X("GL_EXT_framebuffer_object", glFramebufferTexture2DEXT) \
  X("GL_EXT_framebuffer_object", glFramebufferTexture3DEXT) \
  X("GL_EXT_framebuffer_object", glFramebufferRenderbufferEXT) \
  X("GL_EXT_framebuffer_object", glGetFramebufferAttachmentParameterivEXT) \
  X("GL_EXT_framebuffer_object", glGenerateMipmapEXT)

// GL_EXT_framebuffer_blit (resolves multisampled frames before they are read).
#define KV_GL_ENTRY_POINTS_EXT_FRAMEBUFFER_BLIT(X) \
  X("GL_EXT_framebuffer_blit", glBlitFramebufferEXT)

// GL_NV_vertex_array_range.
#define KV_GL_ENTRY_POINTS_NV_VERTEX_ARRAY_RANGE(X) \
  X("GL_NV_vertex_array_range", glFlushVertexArrayRangeNV) \
  X("GL_NV_vertex_array_range", glVertexArrayRangeNV)

// GL_NV_register_combiners.
#define KV_GL_ENTRY_POINTS_NV_REGISTER_COMBINERS(X) \
  X("GL_NV_register_combiners", glCombinerParameterfvNV) \
  X("GL_NV_register_combiners", glCombinerParameterfNV) \
  X("GL_NV_register_combiners", glCombinerParameterivNV) \
  X("GL_NV_register_combiners", glCombinerParameteriNV) \
  X("GL_NV_register_combiners", glCombinerInputNV) \
  X("GL_NV_register_combiners", glCombinerOutputNV) \
  X("GL_NV_register_combiners", glFinalCombinerInputNV) \
  X("GL_NV_register_combiners", glGetCombinerInputParameterfvNV) \
  X("GL_NV_register_combiners", glGetCombinerInputParameterivNV) \
  X("GL_NV_register_combiners", glGetCombinerOutputParameterfvNV) \
  X("GL_NV_register_combiners", glGetCombinerOutputParameterivNV) \
  X("GL_NV_register_combiners", glGetFinalCombinerInputParameterfvNV) \
  X("GL_NV_register_combiners", glGetFinalCombinerInputParameterivNV)

// GL_NV_fence.
#define KV_GL_ENTRY_POINTS_NV_FENCE(X) \
  X("GL_NV_fence", glDeleteFencesNV) \
  X("GL_NV_fence", glGenFencesNV) \
  X("GL_NV_fence", glIsFenceNV) \
  X("GL_NV_fence", glTestFenceNV) \
  X("GL_NV_fence", glGetFenceivNV) \
  X("GL_NV_fence", glFinishFenceNV) \
  X("GL_NV_fence", glSetFenceNV)

// GL_NV_occlusion_query.
#define KV_GL_ENTRY_POINTS_NV_OCCLUSION_QUERY(X) \
  X("GL_NV_occlusion_query", glGenOcclusionQueriesNV) \
  X("GL_NV_occlusion_query", glDeleteOcclusionQueriesNV) \
  X("GL_NV_occlusion_query", glIsOcclusionQueryNV) \
  X("GL_NV_occlusion_query", glBeginOcclusionQueryNV) \
  X("GL_NV_occlusion_query", glEndOcclusionQueryNV) \
  X("GL_NV_occlusion_query", glGetOcclusionQueryivNV) \
  X("GL_NV_occlusion_query", glGetOcclusionQueryuivNV)

// GL_NV_vertex_program.
#define KV_GL_ENTRY_POINTS_NV_VERTEX_PROGRAM(X) \
  X("GL_NV_vertex_program", glAreProgramsResidentNV) \
  X("GL_NV_vertex_program", glBindProgramNV) \
  X("GL_NV_vertex_program", glDeleteProgramsNV) \
  X("GL_NV_vertex_program", glExecuteProgramNV) \
  X("GL_NV_vertex_program", glGenProgramsNV) \
  X("GL_NV_vertex_program", glGetProgramParameterdvNV) \
  X("GL_NV_vertex_program", glGetProgramParameterfvNV) \
  X("GL_NV_vertex_program", glGetProgramivNV) \
  X("GL_NV_vertex_program", glGetProgramStringNV) \
  X("GL_NV_vertex_program", glGetTrackMatrixivNV) \
  X("GL_NV_vertex_program", glGetVertexAttribdvNV) \
  X("GL_NV_vertex_program", glGetVertexAttribfvNV) \
  X("GL_NV_vertex_program", glGetVertexAttribivNV) \
  X("GL_NV_vertex_program", glGetVertexAttribPointervNV) \
  X("GL_NV_vertex_program", glIsProgramNV) \
  X("GL_NV_vertex_program", glLoadProgramNV) \
  X("GL_NV_vertex_program", glProgramParameter4dNV) \
  X("GL_NV_vertex_program", glProgramParameter4dvNV) \
  X("GL_NV_vertex_program", glProgramParameter4fNV) \
  X("GL_NV_vertex_program", glProgramParameter4fvNV) \
  X("GL_NV_vertex_program", glProgramParameters4dvNV) \
  X("GL_NV_vertex_program", glProgramParameters4fvNV) \
  X("GL_NV_vertex_program", glRequestResidentProgramsNV) \
  X("GL_NV_vertex_program", glTrackMatrixNV) \
  X("GL_NV_vertex_program", glVertexAttribPointerNV) \
  X("GL_NV_vertex_program", glVertexAttrib1dNV) \
  X("GL_NV_vertex_program", glVertexAttrib1dvNV) \
  X("GL_NV_vertex_program", glVertexAttrib1fNV) \
  X("GL_NV_vertex_program", glVertexAttrib1fvNV) \
  X("GL_NV_vertex_program", glVertexAttrib1sNV) \
  X("GL_NV_vertex_program", glVertexAttrib1svNV) \
  X("GL_NV_vertex_program", glVertexAttrib2dNV) \
  X("GL_NV_vertex_program", glVertexAttrib2dvNV) \
  X("GL_NV_vertex_program", glVertexAttrib2fNV) \
  X("GL_NV_vertex_program", glVertexAttrib2fvNV) \
  X("GL_NV_vertex_program", glVertexAttrib2sNV) \
  X("GL_NV_vertex_program", glVertexAttrib2svNV) \
  X("GL_NV_vertex_program", glVertexAttrib3dNV) \
  X("GL_NV_vertex_program", glVertexAttrib3dvNV) \
  X("GL_NV_vertex_program", glVertexAttrib3fNV) \
  X("GL_NV_vertex_program", glVertexAttrib3fvNV) \
  X("GL_NV_vertex_program", glVertexAttrib3sNV) \
  X("GL_NV_vertex_program", glVertexAttrib3svNV) \
  X("GL_NV_vertex_program", glVertexAttrib4dNV) \
  X("GL_NV_vertex_program", glVertexAttrib4dvNV) \
  X("GL_NV_vertex_program", glVertexAttrib4fNV) \
  X("GL_NV_vertex_program", glVertexAttrib4fvNV) \
  X("GL_NV_vertex_program", glVertexAttrib4sNV) \
  X("GL_NV_vertex_program", glVertexAttrib4svNV) \
  X("GL_NV_vertex_program", glVertexAttrib4ubNV) \
  X("GL_NV_vertex_program", glVertexAttrib4ubvNV) \
  X("GL_NV_vertex_program", glVertexAttribs1dvNV) \
  X("GL_NV_vertex_program", glVertexAttribs1fvNV) \
  X("GL_NV_vertex_program", glVertexAttribs1svNV) \
  X("GL_NV_vertex_program", glVertexAttribs2dvNV) \
  X("GL_NV_vertex_program", glVertexAttribs2fvNV) \
  X("GL_NV_vertex_program", glVertexAttribs2svNV) \
  X("GL_NV_vertex_program", glVertexAttribs3dvNV) \
  X("GL_NV_vertex_program", glVertexAttribs3fvNV) \
  X("GL_NV_vertex_program", glVertexAttribs3svNV) \
  X("GL_NV_vertex_program", glVertexAttribs4dvNV) \
  X("GL_NV_vertex_program", glVertexAttribs4fvNV) \
  X("GL_NV_vertex_program", glVertexAttribs4svNV) \
  X("GL_NV_vertex_program", glVertexAttribs4ubvNV)

// GL_ATI_draw_buffers.
#define KV_GL_ENTRY_POINTS_ATI_DRAW_BUFFERS(X) \
  X("GL_ATI_draw_buffers", glDrawBuffersATI)

// GL_SGIS_multisample.
#define KV_GL_ENTRY_POINTS_SGIS_MULTISAMPLE(X) \
  X("GL_SGIS_multisample", glSampleMaskSGIS) \
  X("GL_SGIS_multisample", glSamplePatternSGIS)

// GL_SGIS_texture_color_mask.
#define KV_GL_ENTRY_POINTS_SGIS_TEXTURE_COLOR_MASK(X) \
  X("GL_SGIS_texture_color_mask", glTextureColorMaskSGIS)

// GL_MESA_resize_buffers.
#define KV_GL_ENTRY_POINTS_MESA_RESIZE_BUFFERS(X) \
  X("GL_MESA_resize_buffers", glResizeBuffersMESA)

// GL_3DFX_tbuffer.
#define KV_GL_ENTRY_POINTS_3DFX_TBUFFER(X) \
  X("GL_3DFX_tbuffer", glTbufferMask3DFX)

// All of them.
#define KV_GL_ENTRY_POINTS(X) \
  KV_GL_ENTRY_POINTS_1_1(X) \
  KV_GL_ENTRY_POINTS_1_2(X) \
  KV_GL_ENTRY_POINTS_ARB_MULTITEXTURE(X) \
  KV_GL_ENTRY_POINTS_ARB_POINT_PARAMETERS(X) \
  KV_GL_ENTRY_POINTS_ARB_TRANSPOSE_MATRIX(X) \
  KV_GL_ENTRY_POINTS_ARB_MULTISAMPLE(X) \
  KV_GL_ENTRY_POINTS_ARB_TEXTURE_COMPRESSION(X) \
  KV_GL_ENTRY_POINTS_ARB_VERTEX_PROGRAM(X) \
  KV_GL_ENTRY_POINTS_ARB_VERTEX_BUFFER_OBJECT(X) \
  KV_GL_ENTRY_POINTS_ARB_SHADER_OBJECTS(X) \
  KV_GL_ENTRY_POINTS_ARB_VERTEX_SHADER(X) \
  KV_GL_ENTRY_POINTS_ARB_OCCLUSION_QUERY(X) \
  KV_GL_ENTRY_POINTS_ARB_DRAW_BUFFERS(X) \
  KV_GL_ENTRY_POINTS_EXT_VERTEX_ARRAY(X) \
  KV_GL_ENTRY_POINTS_EXT_PALETTED_TEXTURE(X) \
  KV_GL_ENTRY_POINTS_EXT_COPY_TEXTURE(X) \
  KV_GL_ENTRY_POINTS_EXT_SUBTEXTURE(X) \
  KV_GL_ENTRY_POINTS_EXT_TEXTURE_OBJECT(X) \
  KV_GL_ENTRY_POINTS_EXT_TEXTURE3D(X) \
  KV_GL_ENTRY_POINTS_EXT_INDEX_FUNC(X) \
  KV_GL_ENTRY_POINTS_EXT_INDEX_MATERIAL(X) \
  KV_GL_ENTRY_POINTS_EXT_POLYGON_OFFSET(X) \
  KV_GL_ENTRY_POINTS_EXT_COMPILED_VERTEX_ARRAY(X) \
  KV_GL_ENTRY_POINTS_EXT_STENCIL_TWO_SIDE(X) \
  KV_GL_ENTRY_POINTS_EXT_BLEND_COLOR(X) \
  KV_GL_ENTRY_POINTS_EXT_BLEND_MINMAX(X) \
  KV_GL_ENTRY_POINTS_EXT_DRAW_RANGE_ELEMENTS(X) \
  KV_GL_ENTRY_POINTS_EXT_SECONDARY_COLOR(X) \
  KV_GL_ENTRY_POINTS_EXT_MULTI_DRAW_ARRAYS(X) \
  KV_GL_ENTRY_POINTS_EXT_FOG_COORD(X) \
  KV_GL_ENTRY_POINTS_EXT_BLEND_FUNC_SEPARATE(X) \
  KV_GL_ENTRY_POINTS_EXT_MULTISAMPLE(X) \
  KV_GL_ENTRY_POINTS_EXT_FRAMEBUFFER_OBJECT(X) \
  KV_GL_ENTRY_POINTS_EXT_FRAMEBUFFER_BLIT(X) \
  KV_GL_ENTRY_POINTS_NV_VERTEX_ARRAY_RANGE(X) \
  KV_GL_ENTRY_POINTS_NV_REGISTER_COMBINERS(X) \
  KV_GL_ENTRY_POINTS_NV_FENCE(X) \
  KV_GL_ENTRY_POINTS_NV_OCCLUSION_QUERY(X) \
  KV_GL_ENTRY_POINTS_NV_VERTEX_PROGRAM(X) \
  KV_GL_ENTRY_POINTS_ATI_DRAW_BUFFERS(X) \
  KV_GL_ENTRY_POINTS_SGIS_MULTISAMPLE(X) \
  KV_GL_ENTRY_POINTS_SGIS_TEXTURE_COLOR_MASK(X) \
  KV_GL_ENTRY_POINTS_MESA_RESIZE_BUFFERS(X) \
  KV_GL_ENTRY_POINTS_3DFX_TBUFFER(X)
