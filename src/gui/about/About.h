// The About box.
#pragma once

// Creates the box, shows it modally and frees it; the version and date are read afresh each time.
void ShowAboutBox();
