// The computer players' learning: the tables of learned moves of a character
// or a player, their blending, the learned-AI file, and the observation of
// each move a player starts. The decisions that read the records sit on top.
#pragma once

#include "characters/AiData.h"
#include "characters/Player.h"

struct MFstream;

// The file's header values.
#define AI_FILE_SIGNATURE "TarvonelAIB"
enum {
  AI_FILE_VERSION = 256,
  AI_FILE_YEAR = 2010,
  AI_FILE_MONTH = 6,
  AI_FILE_DAY = 29,
  AI_FILE_HEADER_SIZE = 64
};

// ---- statistics, triples and boxes --------------------------------------

// s = {v, v, v, 0} (v truncated for the minimum and maximum).
void AiStatSet(AiStat *s, float v);
// Blends s into d with the factor 0.05 (minimum and maximum widen).
void AiStatBlend(AiStat *d, const AiStat *s);
// 1 when the triple's first mean is 0.
int AiTripleIsEmpty(const AiTriple *t);
// Sets the triple to (ticks, forward, up).
void AiTripleSet(AiTriple *t, int ticks, int forward, int up);
// 1 when the box's first mean is the most negative float.
int AiBoxIsEmpty(const AiBox *b);
// Makes the box empty.
void AiBoxSetEmpty(AiBox *b);
// Sets an empty box to the rectangle, widens another one by it.
void AiBoxWiden(AiBox *b, int left, int top, int right, int bottom);
// The learned block's box of a base state: 0 stand, 20 walk, 11 crouch, 50 air -> 0..3, else -1.
int AiBaseBoxIndex(int stateno);
// Box i (0 stand, 1 walk, 2 crouch, 3 air) of the learned block -> *out.
void AiLearnedBoxGet(const AiLearnTables *tables, int i, AiBox *out);
// Stores *box as box i of the learned block.
void AiLearnedBoxPut(AiLearnTables *tables, int i, const AiBox *box);

// ---- tables -------------------------------------------------------------

// The two tables (80 and 40 records) and an empty learned block -> 1, 0 on
// allocation failure (nothing left allocated).
int AiCreateTables(AiLearnTables *tables);
// Frees both tables and empties the learned block; NULL does nothing.
void AiFreeTables(AiLearnTables *tables);
// Empties both tables without freeing them.
void AiClearTables(AiLearnTables *tables);
// The table for a state type: standing and crouching ground, air air, else NULL.
SlotTable *AiTableFor(AiLearnTables *tables, int stateType);
// Merges every source record into the destination (a full table skips new
// records), creating missing destination tables -> 1, 0 on allocation failure.
int AiMergeTables(AiLearnTables *dst, AiLearnTables *src);
// Blends src into dst; kind 0..2 limits the per-contact triples to that kind,
// -1 takes all three.
void AiMergeRecord(AiLearnRecord *dst, const AiLearnRecord *src, int kind);

// ---- the learned-AI file ------------------------------------------------

// Re-creates the tables and reads the file at path into them -> 1, or 0: a
// file that does not open leaves no message, a bad one leaves it in ErrorText
// and the tables as far as they were read.
int AiLoadHints(const char *path, AiLearnTables *tables);
// As AiLoadHints on an open stream (not closed here).
int AiLoadHintsStream(MFstream *s, AiLearnTables *tables);
// Writes the tables to path through a temporary file -> 1, or 0 with the old
// file kept, the reason in ErrorText and the log. The character cache calls it
// (CharCacheHooks.aiSave) on eviction and unload when the game folder is writable.
int AiSaveHints(const char *path, AiLearnTables *tables);

// ---- a player's data ----------------------------------------------------

// Allocates the player's data when missing, sets the learning flag, creates
// the tables, no fired projectile and level 4 -> 1, 0 on allocation failure.
int AiEnableLearning(Player *p);
// The player's tables emptied, then the definition's merged in.
void AiFillFromChar(Player *p);
// The player's tables merged back into its definition's.
void AiMergeIntoChar(Player *p);
// Frees the player's data and tables.
void AiFreePlayer(Player *p);
// Clears the per-round data (not the learning flag, tables, learned block or
// observation) with every decision and message; the command lists become empty.
void AiResetRoundState(Player *p);
// Puts the learner's entries into the player functions' hooks.
void AiLearnInstallHooks(PlayerFightHooks *hooks);
// Makes character loading read learned-AI files with AiLoadHints.
void AiLearnInstallCharLoader();

// ---- observation ----------------------------------------------------------

// A command-triggered state change: points the current learned record at the
// new state's and starts watching the move.
void AiObserveMoveStart(Player *p);
// One fight tick of watching; counting is 0 in a frozen tick.
void AiObserveTick(Player *p, int counting);
// Stops watching the move.
void AiEndObservation(Player *p);
// Widens the learned block's box of a base state by the frame's hurt boxes.
void AiLearnBaseBoxes(Player *p);
// Widens the observed record's boxes by the frame's boxes.
void AiLearnMoveBoxes(Player *p);
