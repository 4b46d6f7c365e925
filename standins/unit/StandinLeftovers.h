// What a unit that was killed (or crashed, or lost its power) left of its
// work in its storage: the parts of files it was writing (an update upload,
// a file of a client) and the work folders of its exports and captures.
#pragma once

#include <QString>

class StandinState;

// Removes, at start, every such part and work folder below the storage and
// the folders mounted in it whose lock no live unit holds (another unit
// serving a mounted folder keeps its own), and logs how many went. Called
// once, with the storage held and before any call is served.
void StandinRemoveLeftovers(StandinState& state);

// Removes what StandinRemoveLeftWork finds in one open folder, before an
// upload or an export puts its own work there, and logs how many went
// ("where" names the folder: "in the update folder").
void StandinRemoveLeftWorkIn(StandinState& state, int folder, const QString& where);
