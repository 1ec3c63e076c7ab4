/*
 * Manages OpenGL textures and draws the current screen texture as one quad. Uploading records how
 * much of the texture is filled, and drawing shows only that part, so an upload comes first.
 */
#include <GL/glew.h>

#include "core/Video.h"

// An error left by earlier calls must not fail the next operation.
static void GlClearErrors(void) {
  // The cap ends the loop even if glGetError keeps reporting an error, as it can without a current
  // context.
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; i++) {
  }
}

int GlTextureCreate(GlTexture *texture) {
  if (!texture) return 0;
  GlClearErrors();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  GLuint name = 0;
  glGenTextures(1, &name);
  texture->name = name;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  return glGetError() == GL_NO_ERROR;
}

int GlTextureDelete(GlTexture *texture) {
  // A texture still in use is refused and keeps its name.
  if (!texture || texture->useCount > 0) return 0;
  if (texture->name) {
    GLuint name = texture->name;
    glDeleteTextures(1, &name);
  }
  texture->name = 0;
  return 1;
}

int GlTextureCopyScreen(GlTexture *texture, int width, int height) {
  if (!texture) return 0;
  GlClearErrors();
  glBindTexture(GL_TEXTURE_2D, texture->name);
  // This call reallocates the texture's storage, so the recorded size must change with it.
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, width, height, 0);
  texture->width = width;
  texture->height = height;
  return glGetError() == GL_NO_ERROR;
}

int GlScreenTextureUpload(int width, int height, const void *pixels) {
  VideoState *v = VideoGet();
  if (!v->currentTexture || !pixels) return 0;
  GlClearErrors();
  // Rows are tightly packed RGBA, so 4-byte alignment always holds.
  glBindTexture(GL_TEXTURE_2D, v->currentTexture->name);
  // Replaces pixels in existing storage only; a size beyond the texture's is a GL error.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  v->usedWidth = width;
  v->usedHeight = height;
  return glGetError() == GL_NO_ERROR;
}

void GlScreenTextureDraw(int width, int height) {
  VideoState *v = VideoGet();
  const GlTexture *t = v->currentTexture;
  if (!t || t->width <= 0 || t->height <= 0) return;
  // With 640 of 1024 columns used, u is 0.625.
  float u = (float)v->usedWidth / (float)t->width;
  float tv = (float)v->usedHeight / (float)t->height;
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBindTexture(GL_TEXTURE_2D, t->name);
  glBegin(GL_QUADS);
  // Row 0 of the pixels lands at y = height, the last row at y = 0.
  glTexCoord2f(0.0f, tv);
  glVertex2i(0, 0);
  glTexCoord2f(u, tv);
  glVertex2i(width, 0);
  glTexCoord2f(u, 0.0f);
  glVertex2i(width, height);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2i(0, height);
  glEnd();
  glFlush();
  glDisable(GL_TEXTURE_2D);
}
