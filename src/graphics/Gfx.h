// Start-up and shut-down of the graphics layer.
#pragma once

// Graphics start-up: sine table and global colour effect; 0 with library error 3.
int GfxInit(void);
// Releases the colour effect and the sine table; 1.
int GfxShutdown(void);
