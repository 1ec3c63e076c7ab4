// Reading a background description (definition, layer and controller groups of one prefix) into a BGSet.
#include "graphics/scene/BG.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Containers.h"
#include "core/Log.h"
#include "core/Path.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "core/Video.h"
#include "graphics/Anim.h"
#include "graphics/Sff.h"
#include "graphics/Sprite.h"
#include "graphics/scene/AnimPlayer.h"

namespace {

struct TypeName {
  int code;
  const char *name;
};
#define BG_TYPE_NAME(name, value, text) {name, text},
// Both tables expand from the lists in BG.h, so an entry added there gets its name here too.
// LoadLayer does not use kLayerTypes: it goes by the first letter of the type.
const TypeName kLayerTypes[] = {BG_LAYER_LIST(BG_TYPE_NAME)};
const TypeName kCtrlTypes[] = {BG_CTRL_LIST(BG_TYPE_NAME)};
#undef BG_TYPE_NAME

// Row buffers of one parallax layer are bounded so that a width from the file cannot exhaust memory.
constexpr long long kParallaxMaxBytes = 64LL * 1024 * 1024;
// Spare zero bytes after each row: the 16.16 stepping may round one pixel past a row's end.
constexpr int kRowPad = 4;

enum GroupKind { GROUP_OTHER, GROUP_DEF, GROUP_LAYER, GROUP_CTRLDEF, GROUP_CTRL };

// Classifies a header line "[name]" against the prefix.
GroupKind ClassifyGroup(const char *header, const char *prefix) {
  if (header[0] != '[') return GROUP_OTHER;
  const char *name = header + 1;
  size_t len = strlen(name);
  // The closing bracket is optional; without it the whole rest of the line is the name.
  if (len && name[len - 1] == ']') --len;
  size_t plen = strlen(prefix);
  if (len < plen || !StrNEqNoCase(name, prefix, plen)) return GROUP_OTHER;
  const char *rest = name + plen;
  size_t restLen = len - plen;
  // The prefix must be followed by the end or a blank. With prefix "BG", "[BG]" and "[BG 1]" are
  // layers, but "[BGM]" is not.
  auto endsOrBlank = [&](size_t at) { return at == restLen || rest[at] == ' ' || rest[at] == '\t'; };
  if (endsOrBlank(0)) return GROUP_LAYER;
  // Only the bare name counts as the definition, so "[BGdef 2]" falls through to GROUP_OTHER.
  if (restLen == 3 && StrNEqNoCase(rest, "def", 3)) return GROUP_DEF;
  if (restLen >= 7 && StrNEqNoCase(rest, "ctrldef", 7) && endsOrBlank(7)) return GROUP_CTRLDEF;
  // The blank test is what keeps "ctrldef" from matching as "ctrl" here. The length tests keep the
  // index within the name.
  if (restLen >= 4 && StrNEqNoCase(rest, "ctrl", 4) && endsOrBlank(4)) return GROUP_CTRL;
  return GROUP_OTHER;
}

// groups holds the index of each group's header line within lines.
const char *GroupHeader(const TxtParseFile *file, int group) { return file->lines[file->groups[group]]; }

// Adds to the message already set, so the cause reported deeper down stays in front. Text beyond
// LIB_ERROR_TEXT_SIZE is cut off.
void AppendLibError(const char *text) {
  char buf[LIB_ERROR_TEXT_SIZE];
  snprintf(buf, sizeof buf, "%s%s", LibErrorTextGet(), text);
  LibErrorTextSet(buf);
}

BGLayer *LayerAtSlot(BGSet *set, int slot) { return (BGLayer *)SlotTableAt(set->layers, slot); }

// Zeroing leaves the row tables and player NULL, which FreeLayer relies on for layers that never
// get them. The fields set afterwards are those whose neutral value is not 0, such as a spriteSlot
// of -1 for no sprite.
void LayerDefaults(BGLayer *l, int type, int index) {
  (void)index;
  memset(l, 0, sizeof *l);
  l->type = type;
  l->enabled = 1;
  l->visible = 1;
  l->scaleX = 1.0f;
  l->scaleY = 1.0f;
  l->srcAlpha = 256;
  l->spriteSlot = -1;
  l->yScaleStart = 1.0f;
  l->yFactor = 1.0f;
  l->widthRatio = 1.0f;
}

void FreeLayer(BGLayer *l) {
  // The row buffers are slices of one block that starts at row 0, so only the first pointer may be
  // freed.
  if (l->ownsRows && l->rowBuffers) free(l->rowBuffers[0]);
  free(l->rowBuffers);
  free(l->rowWidths);
  // Clearing the pointers lets the record be used again: BGInitParallax calls this on a live layer
  // before giving it new tables.
  l->rowBuffers = nullptr;
  l->rowWidths = nullptr;
  AnimPlayerFree(l->player);
  l->player = nullptr;
}

// Reads the keys every layer type shares (after it was added).
void ReadLayerKeys(TxtParseFile *file, BGLayer *l) {
  TxtParseGetIntDef("layerno", file, &l->layerNo, 0);
  float vx = 0, vy = 0;
  TxtParseGetValues(file, "velocity", "%f,%f", &vx, &vy);
  l->velocityX = vx;
  l->velocityY = vy;
  TxtParseGetIntDef("id", file, &l->id, 0);
  // These go straight into the record, where LayerDefaults left 0, so an absent key means no
  // tiling and no spacing.
  TxtParseGetValues(file, "tile", "%i,%i", &l->tileX, &l->tileY);
  TxtParseGetValues(file, "tilespacing", "%i,%i", &l->tileSpacingX, &l->tileSpacingY);
  int w[4];
  // A window counts only when all four numbers are given, and windowdelta is read only then. The
  // file order is x1, y1, x2, y2, while the record keeps both x values first.
  if (TxtParseGetValues(file, "window", "%i,%i,%i,%i", &w[0], &w[1], &w[2], &w[3]) == 4) {
    l->hasWindow = 1;
    l->windowX1 = w[0];
    l->windowY1 = w[1];
    l->windowX2 = w[2];
    l->windowY2 = w[3];
    float dx = 0, dy = 0;
    TxtParseGetValues(file, "windowdelta", "%f,%f", &dx, &dy);
    l->windowDeltaX = dx;
    l->windowDeltaY = dy;
  }
  TxtParseGetIntDef("positionlink", file, &l->positionLink, 0);
  float s[3] = {0, 0, 0};
  // One number is enough to set the sine; the values are amplitude, period and starting time, and
  // those left out are 0.
  if (TxtParseGetValues(file, "sin.x", "%f, %f, %f", &s[0], &s[1], &s[2]) > 0) {
    l->sinAmplitudeX = s[0];
    l->sinPeriodX = s[1];
    l->sinTimeX = s[2];
  }
  s[0] = s[1] = s[2] = 0;
  if (TxtParseGetValues(file, "sin.y", "%f, %f, %f", &s[0], &s[1], &s[2]) > 0) {
    l->sinAmplitudeY = s[0];
    l->sinPeriodY = s[1];
    l->sinTimeY = s[2];
  }
}

// One layer group (selected). 1 ok, 0 with LibErrorText.
int LoadLayer(BGSet *set, TxtParseFile *file, int index, const char *header) {
  char msg[LIB_ERROR_TEXT_SIZE];
  const char *typeText = TxtParseGetValue(file, "type");
  if (!typeText) {
    snprintf(msg, sizeof msg, "Missing type in %s", header);
    LibErrorTextSet(msg);
    return 0;
  }
  int type;
  // Only the first letter decides, in either case, so "n" works like "normal".
  switch (CharToLower((unsigned char)typeText[0])) {
    case 'a':
      type = BG_LAYER_ANIM;
      break;
    case 'd':
      type = BG_LAYER_DUMMY;
      break;
    case 'h':
      type = BG_LAYER_HIDDEN;
      break;
    case 'n':
      type = BG_LAYER_NORMAL;
      break;
    case 'p':
      type = BG_LAYER_PARALLAX;
      break;
    default:
      snprintf(msg, sizeof msg, "Invalid type: %s\n\tin %s", typeText, header);
      LibErrorTextSet(msg);
      return 0;
  }
  // A layer without a delta key gets 1 on both axes, not 0.
  float start[2] = {0, 0}, delta[2] = {1, 1};
  TxtParseGetValues(file, "start", "%f,%f", &start[0], &start[1]);
  TxtParseGetValues(file, "delta", "%f,%f", &delta[0], &delta[1]);
  // Required keys first, then the blend that the static layers are added with.
  int actionNo = 0, group = -1, number = -1;
  if (type == BG_LAYER_ANIM) {
    if (!TxtParseGetInt("actionno", file, &actionNo)) {
      snprintf(msg, sizeof msg, "Missing actionno in %s", header);
      LibErrorTextSet(msg);
      return 0;
    }
  } else {
    int got = TxtParseGetValues(file, "spriteno", "%i,%i", &group, &number);
    // A dummy layer draws no sprite of its own, so it may leave out spriteno.
    if (type != BG_LAYER_DUMMY && got != 2) {
      snprintf(msg, sizeof msg, "Invalid or missing spriteno: %i,%i\n\tin %s", group, number, header);
      LibErrorTextSet(msg);
      return 0;
    }
  }
  // An unknown blend name is reported only once the layer itself could be added.
  int trans = 0, src = 256, dst = 0, badTrans = 0;
  const char *transText = TxtParseGetValue(file, "trans");
  if (transText) {
    // The blend name sets src and dst first, and the alpha key may then replace them. Without a
    // trans key, or with an unknown name, alpha is not read at all.
    trans = BlendModeFromName(transText, &src, &dst);
    if (trans == -2) {
      badTrans = 1;
      trans = 0;
    } else {
      TxtParseGetValues(file, "alpha", "%i,%i", &src, &dst);
    }
  }
  int mask = 0;
  TxtParseGetIntDef("mask", file, &mask, 0);
  int slot;
  if (type == BG_LAYER_ANIM) {
    slot = BGAddAnimLayer(set, index, start[0], start[1], delta[0], delta[1], actionNo);
    if (slot < 0) {
      // BGAddAnimLayer sets no message, so a whole one is written here. BGAddStaticLayer does set
      // one, and the branch below appends the header to it.
      snprintf(msg, sizeof msg, "Error adding anim for %s", header);
      LibErrorTextSet(msg);
      return 0;
    }
  } else {
    slot = BGAddStaticLayer(type, set, index, start[0], start[1], delta[0], delta[1], trans, src, dst, mask,
                            group, number);
    if (slot < 0) {
      snprintf(msg, sizeof msg, "\nError in %s", header);
      AppendLibError(msg);
      return 0;
    }
  }
  // The layer is already in the set at this point; BGLoad frees it together with the set when this
  // returns 0.
  if (badTrans) {
    snprintf(msg, sizeof msg, "Invalid argument: trans = %s\nin %s", transText, header);
    LibErrorTextSet(msg);
    return 0;
  }
  BGLayer *l = LayerAtSlot(set, slot);
  if (type == BG_LAYER_ANIM) {
    // BGAddAnimLayer takes no blend arguments, so an anim layer receives them after it was added.
    l->trans = trans;
    l->srcAlpha = src;
    l->dstAlpha = dst;
    l->mask = mask;
  }
  ReadLayerKeys(file, l);
  if (type == BG_LAYER_ANIM) {
    // Anim layers keep a width and height of 0, so a spacing below 1 gives no step between copies
    // and tiling is turned off on that axis.
    if (l->tileSpacingX < 1) l->tileX = 0;
    if (l->tileSpacingY < 1) l->tileY = 0;
  }
  if (type == BG_LAYER_PARALLAX) {
    int widths[2];
    float scales[2];
    int top, bottom, widthGiven;
    // The width key wins over xscale when both are complete. xscale needs l->width to still be the
    // sprite's width, which holds until BGInitParallax overwrites it.
    if (TxtParseGetValues(file, "width", "%i,%i", &widths[0], &widths[1]) == 2) {
      top = widths[0];
      bottom = widths[1];
      widthGiven = 1;
    } else if (TxtParseGetValues(file, "xscale", "%f,%f", &scales[0], &scales[1]) == 2) {
      // Single precision like the scales themselves: 320 x 0.7 is 224, not 223.
      double t = (double)((float)l->width * scales[0]), b = (double)((float)l->width * scales[1]);
      // Written as a negated test so that NaN is refused as well; the bound keeps the casts to int
      // below defined.
      if (!(fabs(t) < 1e9 && fabs(b) < 1e9)) {
        snprintf(msg, sizeof msg, "Can't init parallax in %s.", header);
        LibErrorTextSet(msg);
        return 0;
      }
      top = (int)t;
      bottom = (int)b;
      widthGiven = 0;
    } else {
      snprintf(msg, sizeof msg, "Missing or invalid width or xscale for parallax in %s.", header);
      LibErrorTextSet(msg);
      return 0;
    }
    // Both keys are percentages: the default 100 becomes a scale of 1.0 in the call below.
    float ys = 100.0f, yd = 0.0f;
    TxtParseGetValues(file, "yscalestart", "%f", &ys);
    TxtParseGetValues(file, "yscaledelta", "%f", &yd);
    int tileFlags = (l->tileX != 0 ? 1 : 0) | (l->tileY != 0 ? 2 : 0);
    if (!BGInitParallax(tileFlags, l, set, top, bottom, ys * 0.01f, yd * 0.01f, widthGiven)) {
      snprintf(msg, sizeof msg, "Can't init parallax in %s.", header);
      LibErrorTextSet(msg);
      return 0;
    }
  }
  return 1;
}

// The ids need the loop because a zeroed list would name layer id 0, whereas -1 in front means
// every layer. An eventID or loopTime of -1 stands for not given.
void CtrlDefaults(BGController *c) {
  memset(c, 0, sizeof *c);
  for (int i = 0; i < BG_CTRL_MAX_IDS; ++i) c->ids[i] = -1;
  c->idCount = 0;
  c->eventID = -1;
  c->loopTime = -1;
}

// "ctrlid" into ids -> number of ids read (0 when absent).
int ReadCtrlIds(TxtParseFile *file, int ids[BG_CTRL_MAX_IDS]) {
  int v[BG_CTRL_MAX_IDS];
  int n = TxtParseGetValues(file, "ctrlid", "%i,%i,%i,%i,%i,%i,%i,%i,%i,%i", &v[0], &v[1], &v[2], &v[3],
                            &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]);
  // Returns without touching ids, so a caller with an unset array must test the count before
  // reading it.
  if (n <= 0) return 0;
  if (n > BG_CTRL_MAX_IDS) n = BG_CTRL_MAX_IDS;
  // Unused places become -1 to end the list. Ten ids fill the array and leave no end mark, so
  // idCount is needed as well.
  for (int i = 0; i < BG_CTRL_MAX_IDS; ++i) ids[i] = i < n ? v[i] : -1;
  return n;
}

}  // namespace

const char *BGLayerTypeName(int type) {
  for (const TypeName &t : kLayerTypes) {
    if (t.code == type) return t.name;
  }
  return nullptr;
}

const char *BGCtrlTypeName(int type) {
  for (const TypeName &t : kCtrlTypes) {
    if (t.code == type) return t.name;
  }
  return nullptr;
}

int BGCtrlTypeFromName(const char *name) {
  if (!name) return -1;
  for (const TypeName &t : kCtrlTypes) {
    if (StrEqNoCase(name, t.name)) return t.code;
  }
  return -1;
}

BGSet *BGSetCreate(int layerCapacity) {
  BGSet *set = (BGSet *)MemCalloc(1, (int)sizeof(BGSet));
  if (!set) return nullptr;
  // At least one slot is requested even for a capacity of 0 or less.
  set->layers = SlotTableCreate(layerCapacity > 0 ? layerCapacity : 1, (int)sizeof(BGLayer));
  if (!set->layers) {
    free(set);
    return nullptr;
  }
  // Red -1 means no clearing. The other fields stay zero, so the set owns no sprites or actions
  // until BGLoad says so.
  set->clearColour[0] = -1;
  set->currentClearColour[0] = -1;
  return set;
}

// Also the clean-up for each failure in BGLoad after the set exists, so it has to cope with a
// half-built one.
void BGSetFree(BGSet *set) {
  if (!set) return;
  if (set->layers) {
    // Walks the capacity, not the count, because empty slots may lie between used ones. The
    // layers' own memory must go before the table that holds them.
    for (int i = 0; i < set->layers->capacity; ++i) {
      BGLayer *l = LayerAtSlot(set, i);
      if (l) FreeLayer(l);
    }
    SlotTableFree(set->layers);
  }
  // The flags keep sprites and actions borrowed from the caller alive.
  if (set->ownsAnims) AnimSetFree(set->anims);
  if (set->ownsSprites) SprSetFree(set->sprites);
  free(set->controllers);
  free(set);
}

int BGAddStaticLayer(int type, BGSet *set, int index, float startX, float startY, float deltaX, float deltaY,
                     int trans, int src, int dst, int mask, int group, int number) {
  // Anim layers need a player and so go through BGAddAnimLayer.
  if (!set || type == BG_LAYER_ANIM) return -1;
  BGLayer l;
  LayerDefaults(&l, type, index);
  // A dummy layer skips the lookup and keeps spriteSlot -1 and a size of 0.
  if (type != BG_LAYER_DUMMY) {
    int slot = set->sprites ? SprSetFindSpriteSlot(set->sprites, group, number) : -1;
    const Sprite *s = slot >= 0 ? SprSetSpriteAt(set->sprites, slot) : nullptr;
    if (!s) {
      char msg[LIB_ERROR_TEXT_SIZE];
      snprintf(msg, sizeof msg, "Sprite doesn't exist: %i,%i", group, number);
      LibErrorTextSet(msg);
      return -1;
    }
    l.spriteSlot = slot;
    l.width = s->width;
    l.height = s->height;
  }
  l.startX = startX;
  l.startY = startY;
  l.deltaX = -deltaX;
  l.deltaY = -deltaY;
  l.trans = trans;
  l.srcAlpha = src;
  l.dstAlpha = dst;
  l.mask = mask;
  // The key is the layer's position among the layer groups, which is what BGGetLayer looks up. The
  // record owns no memory yet, so a failed insert has nothing to free.
  int slot = SlotTableInsert(set->layers, &l, 0, index);
  if (slot < 0) LibErrorTextSet("Too many background layers");
  return slot;
}

int BGAddAnimLayer(BGSet *set, int index, float startX, float startY, float deltaX, float deltaY,
                   int actionNo) {
  if (!set) return -1;
  BGLayer l;
  LayerDefaults(&l, BG_LAYER_ANIM, index);
  l.player = AnimPlayerCreate(set->anims, set->sprites);
  if (!l.player) return -1;
  // Fails when the action is missing and also when the set has no actions at all, since the player
  // then has no animation set.
  if (!AnimPlayerSetAction(actionNo, l.player)) {
    AnimPlayerFree(l.player);
    return -1;
  }
  l.actionNo = actionNo;
  l.startX = startX;
  l.startY = startY;
  l.deltaX = -deltaX;
  l.deltaY = -deltaY;
  int slot = SlotTableInsert(set->layers, &l, 0, index);
  // The player belongs to this function until the insert succeeds; after that FreeLayer releases
  // it.
  if (slot < 0) AnimPlayerFree(l.player);
  return slot;
}

// Expects the layer's spriteSlot to be set already. Everything is checked and allocated before the
// layer is changed, so a return of 0 leaves it as it was.
int BGInitParallax(int tileFlags, BGLayer *layer, BGSet *set, int topWidth, int bottomWidth,
                   float yScaleStart, float yScaleDelta, int widthGiven) {
  if (!layer || !set || !set->sprites) return 0;
  Sprite *s = SprSetSpriteAt(set->sprites, layer->spriteSlot);
  uint8_t *pixels = SprPixels(set->sprites, layer->spriteSlot);
  if (!s || !pixels || s->height <= 0 || s->width <= 0) return 0;
  int height = s->height;
  if (widthGiven && height == 1 && topWidth != bottomWidth)
    bottomWidth = topWidth;  // one row: its width is the top width
  std::vector<int> widths((size_t)height);
  long long total = 0;
  // Row widths run evenly from top to bottom: 100 to 200 over 5 rows gives 100, 125, 150, 175,
  // 200, and with 4 spare bytes per row a total of 770. Without given widths each row keeps the
  // sprite's width.
  for (int i = 0; i < height; ++i) {
    long long w = s->width;
    if (widthGiven)
      // Truncated as a whole, so rows that narrow downwards round towards zero too.
      w = height > 1 ? (long long)((double)topWidth +
                                   (double)(bottomWidth - (long long)topWidth) * i / (double)(height - 1))
                     : topWidth;
    if (w < 0) return 0;
    total += w + kRowPad;
    // Checked after each row, so the total cannot run away and the casts to int here and at the
    // allocation keep their value.
    if (total > kParallaxMaxBytes) return 0;
    widths[(size_t)i] = (int)w;
  }
  int *rowWidths = (int *)MemCalloc(height, (int)sizeof(int));
  uint8_t **rows = (uint8_t **)MemCalloc(height, (int)sizeof(uint8_t *));
  // One zeroed block holds all the rows, so the padding after each row already reads as colour 0.
  uint8_t *block = (uint8_t *)MemCalloc((int)total, 1);
  // free accepts NULL, so any mix of failed and successful allocations is released the same way.
  if (!rowWidths || !rows || !block) {
    free(rowWidths);
    free(rows);
    free(block);
    return 0;
  }
  uint8_t *p = block;
  const int32_t *srcRows = s->rows;
  for (int i = 0; i < height; ++i) {
    int w = widths[(size_t)i];
    rowWidths[i] = w;
    rows[i] = p;
    // Deeper sprites stay blank; the drawer refuses them anyway.
    if (s->depth <= 8) {
      // Sprites without a row table have their rows stored back to back, width bytes apart.
      const uint8_t *src = pixels + (srcRows ? srcRows[i] : (size_t)i * (size_t)s->width);
      // Here w equals the sprite's width, so the row is copied unchanged.
      if (!widthGiven) {
        memcpy(p, src, (size_t)w);
      } else {
        // Nearest-pixel resampling: a 4 pixel row stretched to 8 takes source pixel 5 * 4 / 8 = 2
        // for j = 5. With w 0 the loop does not run, so nothing divides by zero. The product is
        // 64-bit because wide rows could overflow an int.
        for (int j = 0; j < w; ++j) p[j] = src[(long long)j * s->width / w];
      }
    }
    p += w + kRowPad;
  }
  // Releases tables from an earlier call, and must come before the new pointers are stored.
  FreeLayer(layer);
  layer->type = BG_LAYER_PARALLAX;
  // From here on width is the top width of the parallax, no longer the sprite's width. With xscale
  // 0.7,1 on a 320 pixel sprite it is 224, and widthRatio is 320 / 224.
  layer->width = topWidth;
  layer->widthRatio = topWidth != 0 ? (float)bottomWidth / (float)topWidth : 1.0f;
  layer->tileX = tileFlags & 1;
  // Vertical tiling is dropped whatever tileFlags says; only its lowest bit is used.
  layer->tileY = 0;
  layer->widthGiven = widthGiven;
  layer->yScaleStart = yScaleStart;
  layer->yScaleDelta = -yScaleDelta;
  // The reciprocal of the starting scale, so 0.5 gives 2. A scale of 0 gets a large factor instead
  // of a division by zero.
  layer->yFactor = yScaleStart != 0.0f ? 1.0f / yScaleStart : 1000000.0f;
  layer->rowWidths = rowWidths;
  layer->rowBuffers = rows;
  layer->ownsRows = 1;
  return 1;
}

// Counts the controller groups first to size the array, then fills it in file order. The new array
// replaces the set's old one only after all groups were read, so a failure keeps the old
// controllers.
int BGLoadControllers(const char *prefix, BGSet *set, TxtParseFile *file) {
  if (!set || !file || !prefix) return 0;
  int count = 0;
  for (int g = 0; g < file->groupCount; ++g) {
    if (ClassifyGroup(GroupHeader(file, g), prefix) == GROUP_CTRL) ++count;
  }
  // Having no controllers is a success, and the set is left untouched.
  if (count == 0) return 1;
  BGController *ctrls = (BGController *)MemCalloc(count, (int)sizeof(BGController));
  if (!ctrls) {
    LibErrorTextSet("Out of memory.");
    return 0;
  }
  BGController defaults;
  CtrlDefaults(&defaults);
  char msg[LIB_ERROR_TEXT_SIZE];
  int n = 0;
  for (int g = 0; g < file->groupCount; ++g) {
    const char *header = GroupHeader(file, g);
    GroupKind kind = ClassifyGroup(header, prefix);
    if (kind != GROUP_CTRLDEF && kind != GROUP_CTRL) continue;
    // A skipped group leaves n below count, which is why n and not count is stored at the end.
    if (TxtParseSelectGroup(file, g) < 0) continue;
    if (kind == GROUP_CTRLDEF) {
      // Each ctrldef group starts from the built-in defaults, not from the previous ctrldef, and
      // applies to the controllers that follow it in the file.
      CtrlDefaults(&defaults);
      TxtParseGetIntDef("looptime", file, &defaults.loopTime, -1);
      TxtParseGetIntDef("eventid", file, &defaults.eventID, -1);
      defaults.idCount = ReadCtrlIds(file, defaults.ids);
      continue;
    }
    BGController *c = &ctrls[n];
    *c = defaults;
    int ids[BG_CTRL_MAX_IDS];
    int idCount = ReadCtrlIds(file, ids);
    // A controller's own ctrlid replaces the inherited list as a whole. One that starts with -1 is
    // ignored, so the ids of the ctrldef stay.
    if (idCount > 0 && ids[0] != -1) {
      memcpy(c->ids, ids, sizeof ids);
      c->idCount = idCount;
    }
    const char *typeText = TxtParseGetValue(file, "type");
    if (!typeText) {
      snprintf(msg, sizeof msg, "\n%i/%i %s: Missing \"type\" parameter.", n + 1, count, header);
      LibErrorTextSet(msg);
      free(ctrls);
      return 0;
    }
    // Unlike layer types, controller types must match the full name.
    c->type = BGCtrlTypeFromName(typeText);
    if (c->type < 0) {
      snprintf(msg, sizeof msg, "\n%s: Invalid type: ", typeText);
      LibErrorTextSet(msg);
      free(ctrls);
      return 0;
    }
    int t[3];
    int got = TxtParseGetValues(file, "time", "%i,%i,%i", &t[0], &t[1], &t[2]);
    if (got >= 1) {
      c->startTime = t[0];
      // A single number makes start and end the same: "time = 60" gives 60 and 60. The loop time
      // keeps the ctrldef's value unless a third number is given.
      c->endTime = got >= 2 ? t[1] : t[0];
      if (got >= 3) c->loopTime = t[2];
    }
    switch (c->type) {
      case BG_CTRL_VISIBLE:
      case BG_CTRL_ENABLE:
      case BG_CTRL_ANIM:
        TxtParseGetIntDef("value", file, &c->value, 0);
        break;
      case BG_CTRL_POSSET:
      case BG_CTRL_VELSET:
      case BG_CTRL_POSADD:
      case BG_CTRL_VELADD:
        // BG_UNSET lets an axis that was left out be told apart from one given as 0.
        c->x = BG_UNSET;
        c->y = BG_UNSET;
        TxtParseGetValues(file, "x", "%f", &c->x);
        TxtParseGetValues(file, "y", "%f", &c->y);
        break;
      case BG_CTRL_SINX:
      case BG_CTRL_SINY:
        TxtParseGetValues(file, "value", "%f,%f,%f", &c->x, &c->y, &c->phase);
        break;
      case BG_CTRL_NULL:
      case BG_CTRL_DUMMY:
        break;
      default:
        LogPrintf("Background controller type %i has no parameters\n", c->type);
        break;
    }
    c->timer = 0;
    ++n;
  }
  free(set->controllers);
  set->controllers = ctrls;
  set->controllerCount = n;
  return 1;
}

BGSet *BGLoad(TxtParseFile *file, const char *folder, const char *prefix, SpriteSet *defaultSprites,
              AnimSet *defaultAnims) {
  char msg[LIB_ERROR_TEXT_SIZE];
  if (!file || !prefix) return nullptr;
  std::vector<int> layerGroups;
  int defGroup = -1, hasActions = 0;
  // Collects the layer groups in file order, which fixes both the table's capacity and each
  // layer's index. The first definition group wins, and any action header is noted for the choice
  // of animations below.
  for (int g = 0; g < file->groupCount; ++g) {
    const char *header = GroupHeader(file, g);
    GroupKind kind = ClassifyGroup(header, prefix);
    if (kind == GROUP_LAYER)
      layerGroups.push_back(g);
    else if (kind == GROUP_DEF && defGroup < 0)
      defGroup = g;
    if (StrNEqNoCase(header, "[begin action ", 14)) hasActions = 1;
  }
  if (layerGroups.empty()) {
    snprintf(msg, sizeof msg, "Need at least one [%s] type bg", prefix);
    LibErrorTextSet(msg);
    return nullptr;
  }
  // The definition must be the selected group from here on, because the key reads for spr, debugbg
  // and bgclearcolor work on the selection.
  if (defGroup < 0 || TxtParseSelectGroup(file, defGroup) < 0) {
    snprintf(msg, sizeof msg, "Can't access group %sdef", prefix);
    LibErrorTextSet(msg);
    return nullptr;
  }
  BGSet *set = BGSetCreate((int)layerGroups.size());
  if (!set) {
    LibErrorTextSet("Out of memory.");
    return nullptr;
  }
  char *spr = TxtParseGetString("spr", file);
  if (spr) {
    char path[PATH_MAX_LEN];
    PathJoin(spr, path, folder ? folder : "");
    // A sprite file named in the definition takes precedence over defaultSprites and belongs to
    // the set. The caller's sprites are only borrowed, so ownsSprites stays 0 for them.
    set->sprites = SffLoadFile(path);
    if (!set->sprites) {
      snprintf(msg, sizeof msg, "Error reading sprite %s", spr);
      LibErrorTextSet(msg);
      free(spr);
      BGSetFree(set);
      return nullptr;
    }
    set->ownsSprites = 1;
    free(spr);
  } else if (defaultSprites) {
    set->sprites = defaultSprites;
  } else {
    LibErrorTextSet("Error: sff file must be specified");
    BGSetFree(set);
    return nullptr;
  }
  int debugbg;
  // The mere presence of debugbg keeps bgclearcolor from being read: a value of 0 leaves no clear
  // colour.
  if (TxtParseGetValue(file, "debugbg")) {
    TxtParseGetIntDef("debugbg", file, &debugbg, 0);
    if (debugbg != 0) {
      set->clearColour[0] = 255;
      set->clearColour[1] = 0;
      set->clearColour[2] = 255;
    }
  } else {
    // Components left out keep these values, so "bgclearcolor = 10" gives 10, 0, 0.
    int c[3] = {-1, 0, 0};
    if (TxtParseGetValues(file, "bgclearcolor", "%i,%i,%i", &c[0], &c[1], &c[2]) > 0)
      memcpy(set->clearColour, c, sizeof c);
  }
  memcpy(set->currentClearColour, set->clearColour, sizeof set->clearColour);
  // The other way round from the sprites: the caller's animations win over actions in the file.
  // With neither, anims stays NULL and any anim layer fails to load.
  if (defaultAnims) {
    set->anims = defaultAnims;
  } else if (hasActions) {
    set->anims = AnimParseActions(file);
    if (!set->anims) {
      AppendLibError("\nError loading anim.");
      BGSetFree(set);
      return nullptr;
    }
    set->ownsAnims = 1;
  }
  // Sprites and actions must be in place by now, since adding a layer looks them up. The group is
  // selected anew for each layer because LoadLayer reads its keys from the selection.
  for (size_t i = 0; i < layerGroups.size(); ++i) {
    int g = layerGroups[i];
    if (TxtParseSelectGroup(file, g) < 0 || !LoadLayer(set, file, (int)i, GroupHeader(file, g))) {
      BGSetFree(set);
      return nullptr;
    }
  }
  if (!BGLoadControllers(prefix, set, file)) {
    // Appended, because BGLoadControllers has already set the text that says what went wrong.
    AppendLibError("\nError reading bg control data");
    BGSetFree(set);
    return nullptr;
  }
  return set;
}

BGLayer *BGGetLayer(BGSet *set, int index) {
  if (!set || !set->layers) return nullptr;
  return (BGLayer *)SlotTableGet(0, index, set->layers);
}

BGLayer *BGFindLayerById(BGSet *set, int id) {
  if (!set || !set->layers) return nullptr;
  for (int i = 0; i < set->layers->capacity; ++i) {
    BGLayer *l = LayerAtSlot(set, i);
    // Layers without an id key have id 0, so searching for 0 finds the first of those in slot
    // order.
    if (l && l->id == id) return l;
  }
  return nullptr;
}

int BGLayerCount(const BGSet *set) { return set && set->layers ? set->layers->count : 0; }

void BGMarkLayers(BGSet *set) {
  if (!set) return;
  set->stageFlag = 1;
  // Marks only the layers present now, so it belongs after loading. It relies on the table that
  // BGSetCreate guarantees and does not test for it.
  for (int i = 0; i < set->layers->capacity; ++i) {
    BGLayer *l = LayerAtSlot(set, i);
    if (l) l->stageFlag = 1;
  }
}
