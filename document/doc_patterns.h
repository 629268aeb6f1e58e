// The checkerboard pictures that the page view fills empty areas with:
// made at start-up (InitializeDocRecords), freed at the end.
#pragma once

class TBitmap32;

// 64 x 64, white with 8-pixel cells of $CFCFCF (empty areas in the view).
const TBitmap32& PxCheckerPattern();
// 24 x 24, white with 3-pixel cells of $CFCFCF (empty areas below 75 dpi).
const TBitmap32& PxFineCheckerPattern();
// 64 x 64 white (empty areas in preview mode and in output).
const TBitmap32& PxWhitePattern();

void CreatePxPatterns();
void FreePxPatterns();
